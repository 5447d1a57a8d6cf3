#pragma once

#include "features/presence/domain/person_rules.h"
#include "shared/models/server.h"
#include "shared/models/user_profile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <optional>

class PresenceModule;

// A server role as the card needs it.
struct CardRole {
    QString id;
    QString name;
    QString color;
    bool isDefault = false;

    // From a role as views hold it: a map or gadget with "id", "name", "color" and "isDefault".
    static CardRole fromVariant(const QVariant &role);
};

// Everything a profile card is drawn from.
struct ProfileCardInputs {
    QString userId;
    QString fallbackName;
    QString fallbackAvatarUrl;
    // None while loading or after a failure.
    std::optional<UserProfile> profile;
    // The person's entry in the card's server, when a server was given and they are listed there.
    std::optional<ServerMemberInfo> member;
    QList<CardRole> roles;
    FriendshipFacts friendship;
};

// The card's content as a map for the view: name, username, avatarUrl, bannerUrl, bot, statusText,
// presence (-1 when unknown), roleName and roleColor (when a role is shown), since, bio,
// mutualCount (-1 when not shown), mutualTiles ({ id, name, iconUrl, initials }), moreCount,
// isSelf, isBlocked, canAddFriend, messageLabel (empty when not shown) and hasSections.
QVariantMap profileCardContent(const ProfileCardInputs &inputs);

// Loads one person's profile for a card, once on creation and again on `retry`, and keeps the card's
// content current as the friend lists and the server's member list change.
class ProfileCardLoader : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY inputsChanged)
    Q_PROPERTY(QString fallbackName READ fallbackName WRITE setFallbackName NOTIFY inputsChanged)
    Q_PROPERTY(QString fallbackAvatarUrl READ fallbackAvatarUrl WRITE setFallbackAvatarUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY inputsChanged)
    // The server's roles (maps or records with id, name, color, isDefault), when the caller has them.
    Q_PROPERTY(QVariantList roles READ roles WRITE setRoles NOTIFY inputsChanged)
    // "loading", "data" or "error".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantMap content READ content NOTIFY changed)

public:
    explicit ProfileCardLoader(QObject *parent = nullptr);
    ~ProfileCardLoader() override;

    // The client the card belongs to; without one, the process's container is used on load.
    void setModule(PresenceModule *module);

    QString userId() const { return m_userId; }
    void setUserId(const QString &value);
    QString fallbackName() const { return m_fallbackName; }
    void setFallbackName(const QString &value);
    QString fallbackAvatarUrl() const { return m_fallbackAvatarUrl; }
    void setFallbackAvatarUrl(const QString &value);
    QString serverId() const { return m_serverId; }
    void setServerId(const QString &value);
    QVariantList roles() const { return m_roles; }
    void setRoles(const QVariantList &value);

    QString status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    QVariantMap content() const { return m_content; }

    // Starts the first load (QML does so on completion).
    void load();
    Q_INVOKABLE void retry();

    void classBegin() override {}
    void componentComplete() override { load(); }

signals:
    void inputsChanged();
    void changed();

private:
    QCoro::Task<> _fetch(quint64 generation);
    void _watch();
    void _rebuild();
    template <typename T>
    void _setInput(T &member, const T &value);

    QPointer<PresenceModule> m_module;
    QString m_userId;
    QString m_fallbackName;
    QString m_fallbackAvatarUrl;
    QString m_serverId;
    QVariantList m_roles;
    QString m_status = QStringLiteral("loading");
    QString m_errorText;
    std::optional<UserProfile> m_profile;
    QVariantMap m_content;
    quint64 m_generation = 0;
    bool m_started = false;
    QList<QMetaObject::Connection> m_watches;
};

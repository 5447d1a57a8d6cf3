#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <optional>

// One role of a server. Every field has a default, so a partial answer still gives a usable role.
struct ServerRole {
    Q_GADGET
    QML_VALUE_TYPE(serverRole)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString color READ colorOrEmpty CONSTANT)
    Q_PROPERTY(double permissions READ permissionsNumber CONSTANT)
    Q_PROPERTY(int position MEMBER position CONSTANT)
    Q_PROPERTY(bool isDefault MEMBER isDefault CONSTANT)

public:
    QString id;
    QString name = QStringLiteral("Role");
    std::optional<QString> color;
    qint64 permissions = 0;
    int position = 0;
    bool isDefault = false;

    static ServerRole fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ServerRole &) const = default;

    QString colorOrEmpty() const { return color.value_or(QString()); }
    // Masks reach QML as numbers: its integers are 32 bits wide.
    double permissionsNumber() const { return double(permissions); }
};

// One permission the backend knows about; the client has no list of its own.
struct PermissionFlag {
    Q_GADGET
    QML_VALUE_TYPE(permissionFlag)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(double value READ valueNumber CONSTANT)

public:
    QString key;
    QString label;
    qint64 value = 0;

    static PermissionFlag fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const PermissionFlag &) const = default;

    double valueNumber() const { return double(value); }
};

// A server's roles, highest position first, and the permission flags in the order received.
struct RolesPayload {
    QList<ServerRole> roles;
    QList<PermissionFlag> flags;

    // A missing "roles" or "permissions" array counts as empty.
    static RolesPayload fromJson(const QJsonObject &json);
    bool operator==(const RolesPayload &) const = default;

    const ServerRole *findRole(const QString &id) const;
};

// One webhook as listed; the secret URL is only present in the answer that created it.
struct WebhookInfo {
    Q_GADGET
    QML_VALUE_TYPE(webhookInfo)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString channelId MEMBER channelId CONSTANT)
    Q_PROPERTY(QString url READ urlOrEmpty CONSTANT)

public:
    QString id;
    QString name = QStringLiteral("Webhook");
    QString channelId;
    std::optional<QString> url;

    static WebhookInfo fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const WebhookInfo &) const = default;

    QString urlOrEmpty() const { return url.value_or(QString()); }
};

// A JSON number as an integer, the fraction cut off; anything else gives the fallback.
qint64 truncatedInteger(const QJsonValue &value, qint64 fallback = 0);

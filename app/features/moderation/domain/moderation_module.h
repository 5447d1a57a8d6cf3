#pragma once

#include "features/moderation/domain/roles_notifier.h"
#include "features/moderation/domain/webhooks_notifier.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class ApiClient;
class ServerSession;

// Removes a member from a server; they can come back with a new invite.
QCoro::Task<> kickMember(ApiClient &api, QString serverId, QString userId);
// Bans someone from a server with the reason as typed (trimmed; none when blank).
QCoro::Task<> banMember(ApiClient &api, QString serverId, QString userId, QString reason);

// Roles, moderation and webhooks for QML. Each server's roles and webhooks are made on first use
// and kept for the run; someone else signing in drops them.
class ModerationModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY providersChanged)

public:
    // `session` is the one whose member lists are fetched again after a moderation action.
    ModerationModule(ApiClient &api, ServerSession *session, QObject *parent = nullptr);
    ~ModerationModule() override;
    static ModerationModule *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE RolesNotifier *roles(const QString &serverId);
    Q_INVOKABLE WebhooksNotifier *webhooks(const QString &serverId);
    // Holders that show a fixed answer of the backend and never fetch (previews and screenshots).
    Q_INVOKABLE RolesNotifier *rolesPreview(const QJsonObject &answer);
    Q_INVOKABLE WebhooksNotifier *webhooksPreview(const QJsonObject &answer);
    int revision() const { return m_revision; }
    void reset();

    // Actions for views: each answers a promise of { ok, value | error } (see ViewOperation).
    Q_INVOKABLE QJSValue createRoleFromView(const QString &serverId, const QString &name);
    Q_INVOKABLE QJSValue updateRoleFromView(const QString &serverId, const QString &roleId, const QString &name,
                                            double permissions);
    Q_INVOKABLE QJSValue deleteRoleFromView(const QString &serverId, const QString &roleId);
    // An empty role id stands for the default role. The member list is fetched again on success.
    Q_INVOKABLE QJSValue setMemberRoleFromView(const QString &serverId, const QString &userId, const QString &roleId);
    Q_INVOKABLE QJSValue kickFromView(const QString &serverId, const QString &userId);
    Q_INVOKABLE QJSValue banFromView(const QString &serverId, const QString &userId, const QString &reason);
    // Resolves with the created webhookInfo, the only one that carries its URL.
    Q_INVOKABLE QJSValue createWebhookFromView(const QString &serverId, const QString &channelId, const QString &name);
    Q_INVOKABLE QJSValue deleteWebhookFromView(const QString &serverId, const QString &webhookId);

    // Wording and drawing rules for the views.
    // `verb` is "changeRole", "kick" or "ban".
    Q_INVOKABLE QString moderationError(const CaughtError &error, const QString &verb, const QString &memberName) const;
    // The dot colour of a role, or undefined for the muted colour.
    Q_INVOKABLE QVariant roleSwatch(const QString &color) const;
    Q_INVOKABLE QString usageSnippet(const QString &url) const;
    Q_INVOKABLE QString webhookChannelLabel(const QString &serverId, const QString &channelId);
    // The text channels of a server as { id, label } choices, in tree order.
    Q_INVOKABLE QVariantList webhookTargets(const QString &serverId);

signals:
    void providersChanged();

private:
    void refetchMembers(const QString &serverId);

    ApiClient &m_api;
    QPointer<ServerSession> m_session;
    QHash<QString, RolesNotifier *> m_roles;
    QHash<QString, WebhooksNotifier *> m_webhooks;
    int m_revision = 0;
};

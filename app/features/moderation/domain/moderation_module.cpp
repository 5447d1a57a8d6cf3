/*
 * Gives QML the moderation actions of a server and the notifiers holding its roles and webhooks.
 * The notifiers are made on first request, kept per server id and owned by the module until reset
 * or destruction. Each FromView method wraps a coroutine in ViewOperation::start and returns its
 * QJSValue; the coroutine holds QPointers and tests them before use, because an object may go away
 * while it waits. Kicks, bans and member role changes end by rebuilding the member list.
 */
#include "features/moderation/domain/moderation_module.h"

#include "core/network/api_client.h"
#include "core/state/app_container.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/members/domain/members_notifier.h"
#include "features/moderation/domain/moderation_rules.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/view_operation.h"

#include <QJSEngine>
#include <QJsonArray>

using namespace Qt::StringLiterals;

// The ids are taken by value so that the coroutine's frame owns them; a reference to a caller's
// temporary could dangle once the coroutine suspends. The client is held by reference and has to
// outlive the request.
QCoro::Task<> kickMember(ApiClient &api, QString serverId, QString userId)
{
    co_await api.deleteResource(u"/servers/%1/members/%2"_s.arg(serverId, userId));
}

QCoro::Task<> banMember(ApiClient &api, QString serverId, QString userId, QString reason)
{
    const QString trimmed = reason.trimmed();
    QJsonObject body{{u"user_id"_s, userId}};
    // The reason key is always sent: " spam " goes out as "spam", and an empty or blank reason as
    // JSON null.
    body.insert(u"reason"_s, trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed));
    co_await api.post(u"/servers/%1/bans"_s.arg(serverId), body);
}

ModerationModule::ModerationModule(ApiClient &api, ServerSession *session, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
{
}

ModerationModule::~ModerationModule()
{
    // The cached notifiers are created without a parent, so they have to be deleted here. Previews
    // have the module as parent and are left to QObject.
    qDeleteAll(m_roles);
    qDeleteAll(m_webhooks);
}

ModerationModule *ModerationModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().moderation();
    // Marked as C++ owned so that the QML engine does not delete an object that belongs to the
    // container.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

RolesNotifier *ModerationModule::roles(const QString &serverId)
{
    if (serverId.isEmpty())
        return nullptr;
    // The lookup adds an empty entry for a new id, and the reference lets the new notifier be
    // stored straight into it. Only that first request starts a refresh here; later calls return
    // the same object with whatever it holds.
    RolesNotifier *&slot = m_roles[serverId];
    if (!slot) {
        slot = new RolesNotifier(serverId, m_api);
        QJSEngine::setObjectOwnership(slot, QJSEngine::CppOwnership);
        slot->refresh();
    }
    return slot;
}

WebhooksNotifier *ModerationModule::webhooks(const QString &serverId)
{
    if (serverId.isEmpty())
        return nullptr;
    // Same scheme as roles, so reopening a view does not fetch the webhooks again by itself.
    WebhooksNotifier *&slot = m_webhooks[serverId];
    if (!slot) {
        slot = new WebhooksNotifier(serverId, m_api);
        QJSEngine::setObjectOwnership(slot, QJSEngine::CppOwnership);
        slot->refresh();
    }
    return slot;
}

// Fills a notifier from a ready answer, with no refresh. It has an empty server id and is not
// cached, so reset leaves it alone and it lives as long as the module unless deleted sooner.
RolesNotifier *ModerationModule::rolesPreview(const QJsonObject &answer)
{
    auto *roles = new RolesNotifier(QString(), m_api, this);
    roles->publish(RolesPayload::fromJson(answer));
    return roles;
}

WebhooksNotifier *ModerationModule::webhooksPreview(const QJsonObject &answer)
{
    auto *webhooks = new WebhooksNotifier(QString(), m_api, this);
    QList<WebhookInfo> list;
    // A missing or non-array value reads as an empty array and publishes an empty list.
    for (const QJsonValue &element : answer.value("webhooks"_L1).toArray())
        list << WebhookInfo::fromJson(element.toObject());
    webhooks->publish(std::move(list));
    return webhooks;
}

void ModerationModule::reset()
{
    if (m_roles.isEmpty() && m_webhooks.isEmpty())
        return;
    // Views may still hold the old ones until they see the new revision.
    for (RolesNotifier *roles : std::as_const(m_roles))
        roles->deleteLater();
    for (WebhooksNotifier *webhooks : std::as_const(m_webhooks))
        webhooks->deleteLater();
    // Cleared before the signal, so a handler that asks for a server again gets a fresh notifier
    // and not one waiting for deletion. The revision is raised first too, so handlers read the new
    // number.
    m_roles.clear();
    m_webhooks.clear();
    ++m_revision;
    emit providersChanged();
}

void ModerationModule::refetchMembers(const QString &serverId)
{
    if (!m_session)
        return;
    if (MembersNotifier *members = m_session->members(serverId))
        members->rebuild();
}

QJSValue ModerationModule::createRoleFromView(const QString &serverId, const QString &name)
{
    // Null for an empty server id, and it turns null if a reset deletes the notifier; the
    // coroutine then ends without a request.
    QPointer<RolesNotifier> roles = this->roles(serverId);
    return ViewOperation::start(this, [roles, name]() -> QCoro::Task<QVariant> {
        if (roles)
            co_await roles->createRole(name);
        co_return QVariant();
    });
}

QJSValue ModerationModule::updateRoleFromView(const QString &serverId, const QString &roleId, const QString &name,
                                              double permissions)
{
    QPointer<RolesNotifier> roles = this->roles(serverId);
    // The mask arrives as a double because JavaScript numbers are doubles. Whole values are exact
    // up to 2^53, so bits 0 to 52 combine without loss.
    const qint64 mask = qint64(permissions);
    return ViewOperation::start(this, [roles, roleId, name, mask]() -> QCoro::Task<QVariant> {
        if (roles)
            co_await roles->updateRole(roleId, name, mask);
        co_return QVariant();
    });
}

QJSValue ModerationModule::deleteRoleFromView(const QString &serverId, const QString &roleId)
{
    QPointer<RolesNotifier> roles = this->roles(serverId);
    return ViewOperation::start(this, [roles, roleId]() -> QCoro::Task<QVariant> {
        if (roles)
            co_await roles->deleteRole(roleId);
        co_return QVariant();
    });
}

QJSValue ModerationModule::setMemberRoleFromView(const QString &serverId, const QString &userId, const QString &roleId)
{
    QPointer<RolesNotifier> roles = this->roles(serverId);
    QPointer<ModerationModule> self(this);
    // An empty role id means no role and becomes nullopt; "r7" is passed on as it is.
    const std::optional<QString> chosen = roleId.isEmpty() ? std::nullopt : std::optional<QString>(roleId);
    return ViewOperation::start(this, [self, roles, serverId, userId, chosen]() -> QCoro::Task<QVariant> {
        if (roles)
            co_await roles->setMemberRole(userId, chosen);
        // Not reached if the awaited call throws. The module is checked only now because it may
        // have been destroyed during the wait.
        if (self)
            self->refetchMembers(serverId);
        co_return QVariant();
    });
}

QJSValue ModerationModule::kickFromView(const QString &serverId, const QString &userId)
{
    QPointer<ModerationModule> self(this);
    return ViewOperation::start(this, [self, serverId, userId]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        // The client is reached through self, so the check above has to come first.
        co_await kickMember(self->m_api, serverId, userId);
        if (self)
            self->refetchMembers(serverId);
        co_return QVariant();
    });
}

QJSValue ModerationModule::banFromView(const QString &serverId, const QString &userId, const QString &reason)
{
    QPointer<ModerationModule> self(this);
    return ViewOperation::start(this, [self, serverId, userId, reason]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        co_await banMember(self->m_api, serverId, userId, reason);
        if (self)
            self->refetchMembers(serverId);
        co_return QVariant();
    });
}

QJSValue ModerationModule::createWebhookFromView(const QString &serverId, const QString &channelId, const QString &name)
{
    QPointer<WebhooksNotifier> webhooks = this->webhooks(serverId);
    return ViewOperation::start(this, [webhooks, channelId, name]() -> QCoro::Task<QVariant> {
        // Unlike the other operations, this one has a value to return, the created webhook; a
        // vanished notifier gives an invalid variant.
        if (!webhooks)
            co_return QVariant();
        const WebhookInfo created = co_await webhooks->create(channelId, name);
        co_return QVariant::fromValue(created);
    });
}

QJSValue ModerationModule::deleteWebhookFromView(const QString &serverId, const QString &webhookId)
{
    QPointer<WebhooksNotifier> webhooks = this->webhooks(serverId);
    return ViewOperation::start(this, [webhooks, webhookId]() -> QCoro::Task<QVariant> {
        if (webhooks)
            co_await webhooks->remove(webhookId);
        co_return QVariant();
    });
}

QString ModerationModule::moderationError(const CaughtError &error, const QString &verb, const QString &memberName) const
{
    // Anything other than "kick" or "ban" is worded as a role change.
    const ModerationVerb which = verb == "kick"_L1 ? ModerationVerb::kick
                                 : verb == "ban"_L1 ? ModerationVerb::ban
                                                    : ModerationVerb::changeRole;
    return moderationErrorText(error.exception(), which, memberName);
}

QVariant ModerationModule::roleSwatch(const QString &color) const
{
    // The :: picks the free function, since the plain name would find this method. An empty colour
    // counts as none, and no swatch becomes an invalid variant, undefined in QML.
    const std::optional<QColor> swatch = ::roleSwatch(color.isEmpty() ? std::nullopt : std::optional<QString>(color));
    return swatch ? QVariant::fromValue(*swatch) : QVariant();
}

QString ModerationModule::usageSnippet(const QString &url) const
{
    return webhookUsageSnippet(url);
}

QString ModerationModule::webhookChannelLabel(const QString &serverId, const QString &channelId)
{
    // Without a session or channel list the label is worked out from an empty category list.
    ChannelsNotifier *channels = m_session ? m_session->channels(serverId) : nullptr;
    return ::webhookChannelLabel(channelId, channels ? channels->categories() : QList<ChannelCategory>());
}

QVariantList ModerationModule::webhookTargets(const QString &serverId)
{
    ChannelsNotifier *channels = m_session ? m_session->channels(serverId) : nullptr;
    QVariantList choices;
    if (!channels)
        return choices;
    // A channel named general is offered as "#general", with its id kept apart for the request.
    for (const Channel &channel : webhookTargetChannels(channels->categories()))
        choices << QVariantMap{{u"id"_s, channel.id}, {u"label"_s, u"#"_s + channel.name}};
    return choices;
}

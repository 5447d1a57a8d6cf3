/*
 * Loads one server's roles and flags, holds them with a load status, and sends role changes to the
 * backend. A reload fetches through build(), then stores the payload or the error and signals the
 * change. A generation counter shared by reload() and publish() decides whose result may be
 * stored. Creating, updating and deleting a role await the request first and reload afterwards,
 * and the editor helpers at the end answer from the payload held at that moment.
 */
#include "features/moderation/domain/roles_notifier.h"

#include "core/network/api_client.h"
#include "features/moderation/domain/moderation_rules.h"

#include <QPointer>

using namespace Qt::StringLiterals;

RolesNotifier::RolesNotifier(QString serverId, ApiClient &api, QObject *parent)
    : QObject(parent)
    , m_serverId(std::move(serverId))
    , m_api(api)
{
}

// Only fetches and parses; the held state is left to reload(), and a failed request throws to
// whoever awaits.
QCoro::Task<RolesPayload> RolesNotifier::build()
{
    const ApiResponse response = co_await m_api.get(u"/servers/%1/roles"_s.arg(m_serverId));
    co_return RolesPayload::fromJson(response.data.toObject());
}

void RolesNotifier::refresh()
{
    // The task is dropped on purpose: QCoro coroutines start at once, and reload() keeps failures
    // in the state.
    reload();
}

void RolesNotifier::publish(RolesPayload payload)
{
    // Raising the generation makes a reload still in flight discard its answer instead of
    // overwriting this value.
    ++m_generation;
    m_payload = std::move(payload);
    m_hasValue = true;
    m_status = LoadStatus::data;
    m_error = {};
    emit changed();
}

QCoro::Task<> RolesNotifier::reload()
{
    QPointer<RolesNotifier> self(this);
    // If reload 1 is still waiting when reload 2 starts, the counter reads 2, so the answer of the
    // first no longer matches and is dropped, whichever arrives first.
    const quint64 generation = ++m_generation;
    m_status = LoadStatus::loading;
    emit changed();
    try {
        RolesPayload payload = co_await build();
        // The guard comes first because m_generation may not be read once the object is gone.
        if (!self || generation != m_generation)
            co_return;
        m_payload = std::move(payload);
        m_hasValue = true;
        m_status = LoadStatus::data;
        m_error = {};
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        // The error stays in the state and is not rethrown, so a role action that succeeded does
        // not fail because its reload did. The earlier payload and m_hasValue are left alone.
        m_error = CaughtError::current();
        m_status = LoadStatus::error;
    }
    emit changed();
}

QCoro::Task<> RolesNotifier::createRole(QString name)
{
    QPointer<RolesNotifier> self(this);
    const QJsonObject body{{u"name"_s, name}};
    co_await m_api.post(u"/servers/%1/roles"_s.arg(m_serverId), body);
    // Reached only when the request did not throw, and skipped if the notifier was destroyed
    // during the wait.
    if (self)
        co_await reload();
}

QCoro::Task<> RolesNotifier::updateRole(QString roleId, QString name, std::optional<qint64> permissions)
{
    QPointer<RolesNotifier> self(this);
    QJsonObject body{{u"name"_s, name}};
    // Without a mask the key is left out, so the request carries the name alone.
    if (permissions)
        body.insert(u"permissions"_s, double(*permissions));
    co_await m_api.patch(u"/roles/%1"_s.arg(roleId), body);
    if (self)
        co_await reload();
}

QCoro::Task<> RolesNotifier::deleteRole(QString roleId)
{
    QPointer<RolesNotifier> self(this);
    co_await m_api.deleteResource(u"/roles/%1"_s.arg(roleId));
    if (self)
        co_await reload();
}

// No reload follows, as the payload holds no member assignments. Nothing of this object is used
// after the wait, so no guard is needed.
QCoro::Task<> RolesNotifier::setMemberRole(QString userId, std::optional<QString> roleId)
{
    QJsonObject body;
    body.insert(u"role_id"_s, roleId ? QJsonValue(*roleId) : QJsonValue(QJsonValue::Null));
    co_await m_api.patch(u"/servers/%1/members/%2"_s.arg(m_serverId, userId), body);
}

QVariantList RolesNotifier::permissionRows(double mask) const
{
    QVariantList rows;
    for (const PermissionFlag &flag : m_payload.flags) {
        const PermissionRowState state = permissionRowState(flag, m_payload.flags, qint64(mask));
        rows << QVariantMap{{u"key"_s, flag.key},
                            {u"label"_s, flag.label},
                            {u"value"_s, double(flag.value)},
                            {u"checked"_s, state.checked},
                            {u"enabled"_s, state.enabled}};
    }
    return rows;
}

bool RolesNotifier::hasAdministrator(double mask) const
{
    return ::hasAdministrator(m_payload.flags, qint64(mask));
}

double RolesNotifier::toggledMask(double mask, double flagValue, bool checked) const
{
    // The leading :: matters: unqualified, the call would pick this member and recurse without
    // end.
    return double(::toggledMask(qint64(mask), qint64(flagValue), checked));
}

bool RolesNotifier::roleModified(const QString &roleId, const QString &nameText, double mask) const
{
    const ServerRole *role = m_payload.findRole(roleId);
    // A role no longer in the payload counts as unmodified.
    return role && ::roleModified(*role, nameText, qint64(mask));
}

QString RolesNotifier::roleToSelect(const QString &selectedId) const
{
    return ::roleToSelect(m_payload.roles, selectedId);
}

QVariantList RolesNotifier::roleList() const
{
    QVariantList list;
    for (const ServerRole &role : m_payload.roles)
        list << QVariant::fromValue(role);
    return list;
}

QVariantList RolesNotifier::flagList() const
{
    QVariantList list;
    for (const PermissionFlag &flag : m_payload.flags)
        list << QVariant::fromValue(flag);
    return list;
}

/*
 * Keeps a server's member list by combining a fetched list with live events. The free functions
 * compute a new list from the old one and a payload, and the notifier stores the result and
 * signals only if it differs. Building starts the listener and the first load; events are applied
 * once the status is data. Each build and teardown raises m_generation, and a load that was
 * started under an earlier value discards its answer when it resumes.
 */
#include "features/members/domain/members_notifier.h"

#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

// An empty name counts as missing, so a nickname of "" falls through to the display name.
QString memberShownName(const ServerMemberInfo &member)
{
    for (const std::optional<QString> &name : {member.nickname, member.displayName, member.username})
        if (name && !name->isEmpty())
            return *name;
    return u"Unknown"_s;
}

QList<ServerMemberInfo> onlineMembers(const QList<ServerMemberInfo> &members)
{
    QList<ServerMemberInfo> online;
    for (const ServerMemberInfo &member : members)
        if (member.status > 0)
            online << member;
    return online;
}

QList<ServerMemberInfo> offlineMembers(const QList<ServerMemberInfo> &members)
{
    QList<ServerMemberInfo> offline;
    for (const ServerMemberInfo &member : members)
        if (member.status <= 0)
            offline << member;
    return offline;
}

std::optional<QList<ServerMemberInfo>> applyPresence(const QList<ServerMemberInfo> &members, const QJsonObject &payload)
{
    const QJsonValue userId = payload[u"user_id"_s];
    const QJsonValue status = payload[u"status"_s];
    if (!userId.isString() || !status.isDouble())
        return std::nullopt;
    const double number = status.toDouble();
    // JSON numbers are doubles, so a fractional status such as 1.5 is refused here instead of
    // being cut to 1.
    if (number != double(qint64(number)))
        return std::nullopt;
    // A user who is not listed leaves the copy equal to the input; the notifier then sees no
    // difference and stays silent.
    QList<ServerMemberInfo> next = members;
    for (ServerMemberInfo &member : next)
        if (member.userId == userId.toString())
            member = member.with(&ServerMemberInfo::status, int(number));
    return next;
}

std::optional<QList<ServerMemberInfo>> applyMembership(const QList<ServerMemberInfo> &members, const QString &serverId,
                                                       const QString &event, const QJsonObject &payload)
{
    const QJsonValue server = payload[u"server_id"_s];
    // A payload without a server id string is let through; only one that names another server is
    // refused.
    if (server.isString() && server.toString() != serverId)
        return std::nullopt;
    if (event == u"member_joined"_s || event == u"member_updated"_s) {
        const QJsonValue member = payload[u"member"_s];
        if (!member.isObject())
            return std::nullopt;
        ServerMemberInfo incoming;
        try {
            // fromJson can throw on a malformed member. Catching it here costs only this event and
            // keeps the exception out of the event handler.
            incoming = ServerMemberInfo::fromJson(member.toObject());
        } catch (const std::exception &error) {
            qDebug().noquote() << u"[Members] ignored a %1 event: %2"_s.arg(event, QString::fromUtf8(error.what()));
            return std::nullopt;
        }
        QList<ServerMemberInfo> next = members;
        for (ServerMemberInfo &listed : next) {
            if (listed.userId == incoming.userId) {
                // Replacing in place keeps the order and means a repeated join does not list the
                // same person twice.
                listed = incoming;
                return next;
            }
        }
        // An update of someone not listed raced their departure; the next reload settles it.
        if (event == u"member_updated"_s)
            return std::nullopt;
        next << incoming;
        return next;
    }
    if (event == u"member_left"_s) {
        const QJsonValue userId = payload[u"user_id"_s];
        if (!userId.isString())
            return std::nullopt;
        QList<ServerMemberInfo> next = members;
        // Removing someone who is not listed gives back an equal list, not an empty result.
        next.removeIf([&](const ServerMemberInfo &m) { return m.userId == userId.toString(); });
        return next;
    }
    return std::nullopt;
}

MembersNotifier::MembersNotifier(QString serverId, ApiClient &api, RealtimeManager *realtime, QObject *parent)
    : QObject(parent)
    , m_serverId(std::move(serverId))
    , m_api(api)
    , m_realtime(realtime)
{
    _build();
}

MembersNotifier::~MembersNotifier()
{
    _tearDown();
}

// The current members stay readable while the new load runs, since neither teardown nor build
// clears them. After dispose this does nothing.
void MembersNotifier::rebuild()
{
    if (m_disposed)
        return;
    _tearDown();
    _build();
}

// Final: a disposed notifier ignores later calls to rebuild, and loads still waiting will drop
// their answers.
void MembersNotifier::dispose()
{
    _tearDown();
    m_disposed = true;
}

void MembersNotifier::_build()
{
    // The number is handed to the first load, so a later rebuild or teardown can be told apart
    // from this build.
    const quint64 generation = ++m_generation;
    m_status = LoadStatus::loading;
    m_error = {};
    emit changed();
    _listenForPresence();
    _firstLoad(generation);
}

void MembersNotifier::_tearDown()
{
    // Makes loads that are still waiting stale, so they cannot write to the state after this
    // point.
    ++m_generation;
    m_listener.stop();
}

void MembersNotifier::_listenForPresence()
{
    m_listener.start(m_realtime, m_serverId, this, [this](const RealtimeFrame &frame) { _onServerEvent(frame); },
                     [this] { _reload(); });
}

void MembersNotifier::_onServerEvent(const RealtimeFrame &frame)
{
    // While loading or after a failed load there is no current list to change, so events are
    // dropped until a load succeeds.
    if (m_status != LoadStatus::data)
        return;
    // Every event other than presence goes to applyMembership, which returns nothing for names it
    // does not know.
    std::optional<QList<ServerMemberInfo>> next = frame.event == u"presence_update"_s
        ? applyPresence(m_members, frame.payload)
        : applyMembership(m_members, m_serverId, frame.event, frame.payload);
    // Comparing the lists avoids waking the views for an event that changes nothing, such as a
    // presence update repeating the known status.
    if (!next || *next == m_members)
        return;
    m_members = std::move(*next);
    emit changed();
}

QCoro::Task<QList<ServerMemberInfo>> MembersNotifier::_fetch()
{
    // Members of this object are used only before the wait; afterwards the code works on the
    // response alone, so resuming here does not depend on the notifier still existing.
    const ApiResponse response = co_await m_api.get(u"/servers/%1/members"_s.arg(m_serverId));
    QList<ServerMemberInfo> members;
    for (const QJsonValue &element : response.data[u"members"_s].toArray())
        members << ServerMemberInfo::fromJson(element.toObject());
    co_return members;
}

// Either outcome ends the loading state and signals once, unless the notifier is gone or has moved
// on to another generation.
QCoro::Task<> MembersNotifier::_firstLoad(quint64 generation)
{
    QPointer<MembersNotifier> self(this);
    try {
        QList<ServerMemberInfo> members = co_await _fetch();
        // The pointer is tested first because m_generation can be read only while the object
        // exists.
        if (!self || generation != m_generation)
            co_return;
        m_members = std::move(members);
        m_status = LoadStatus::data;
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        m_error = CaughtError::current();
        m_status = LoadStatus::error;
    }
    emit changed();
}

// Refreshes without going back to loading, so the views keep the old list meanwhile. A failure is
// only logged and leaves list and status alone; a success also clears an error left by the first
// load.
QCoro::Task<> MembersNotifier::_reload()
{
    QPointer<MembersNotifier> self(this);
    // Takes the current generation without raising it: a reload belongs to the running build and
    // is discarded if that build ends first.
    const quint64 generation = m_generation;
    try {
        QList<ServerMemberInfo> members = co_await _fetch();
        if (!self || generation != m_generation)
            co_return;
        m_members = std::move(members);
        m_status = LoadStatus::data;
        m_error = {};
        emit changed();
    } catch (const std::exception &error) {
        if (self)
            qDebug().noquote() << u"[Members] reload of server %1 failed: %2"_s.arg(m_serverId, QString::fromUtf8(error.what()));
    }
}

QVariantList MembersNotifier::memberList() const { return RecordQml::listOf(m_members); }
// The online and offline lists are filtered from m_members on each read, so the one changed signal
// covers all three lists.
QVariantList MembersNotifier::onlineList() const { return RecordQml::listOf(onlineMembers(m_members)); }
QVariantList MembersNotifier::offlineList() const { return RecordQml::listOf(offlineMembers(m_members)); }

QString MemberRules::shownName(const QVariant &member) const
{
    // canConvert can also accept types that merely convert, so the exact type is checked as well;
    // other values take the map route.
    if (member.canConvert<ServerMemberInfo>() && member.metaType() == QMetaType::fromType<ServerMemberInfo>())
        return memberShownName(member.value<ServerMemberInfo>());
    const QVariantMap map = member.toMap();
    ServerMemberInfo info;
    auto text = [&](const QString &key) -> std::optional<QString> {
        const QVariant value = map.value(key);
        // A missing or null entry becomes an absent name, so a map with none of the three keys
        // ends up as "Unknown".
        return value.isNull() || !value.isValid() ? std::nullopt : std::optional<QString>(value.toString());
    };
    info.nickname = text(u"nickname"_s);
    info.displayName = text(u"displayName"_s);
    info.username = text(u"username"_s);
    return memberShownName(info);
}

#include "features/presence/domain/user_presence.h"

#include "core/network/realtime_manager.h"
#include "features/servers/domain/servers_notifier.h"

using namespace Qt::StringLiterals;

std::optional<std::pair<QString, UserStatus>> presenceChangeOf(const RealtimeFrame &frame)
{
    if (frame.event != u"presence_update"_s)
        return std::nullopt;
    const QJsonValue userId = frame.payload[u"user_id"_s];
    const QJsonValue status = frame.payload[u"status"_s];
    if (!userId.isString() || !status.isDouble())
        return std::nullopt;
    // JSON has one number type: 1.5 is not a status, 1.0 is.
    const double number = status.toDouble();
    if (number != double(qint64(number)))
        return std::nullopt;
    const std::optional<UserStatus> parsed = userStatusFromIndex(qint64(number));
    if (!parsed)
        return std::nullopt;
    return std::make_pair(userId.toString(), *parsed);
}

UserPresenceNotifier::UserPresenceNotifier(RealtimeManager *realtime, ServersNotifier *servers, QObject *parent)
    : QObject(parent)
    , m_realtime(realtime)
    , m_servers(servers)
{
}

UserPresenceNotifier::~UserPresenceNotifier() { _tearDown(); }

int UserPresenceNotifier::statusOf(const QString &userId) const
{
    const auto found = m_presence.constFind(userId);
    return found == m_presence.cend() ? -1 : int(*found);
}

QStringList UserPresenceNotifier::topics() const
{
    QStringList names;
    for (const Topic &topic : m_topics)
        names << topic.name;
    return names;
}

void UserPresenceNotifier::rebuild(const QString &ownUserId)
{
    _tearDown();
    const bool hadEntries = !m_presence.isEmpty();
    m_presence.clear();
    if (hadEntries)
        emit changed();
    if (ownUserId.isEmpty())
        return;
    if (m_servers) {
        // Later lists may add servers; topics of servers that went away stay until the next rebuild,
        // as their members may still be heard of elsewhere.
        m_serversWatch = connect(m_servers, &ServersNotifier::changed, this, &UserPresenceNotifier::_listenToServers);
        m_servers->ensureLoaded();
        _listenToServers();
    }
    _listen(u"user:"_s + ownUserId);
}

void UserPresenceNotifier::_listenToServers()
{
    if (!m_servers)
        return;
    for (const Server &server : m_servers->servers())
        _listen(u"server:"_s + server.id);
}

void UserPresenceNotifier::_listen(const QString &topic)
{
    if (!m_realtime)
        return;
    for (const Topic &known : std::as_const(m_topics))
        if (known.name == topic)
            return;
    m_realtime->joinTopic(topic);
    m_topics.append({topic, m_realtime->subscribe(topic, [this](const RealtimeFrame &frame) { _onEvent(frame); })});
}

void UserPresenceNotifier::_onEvent(const RealtimeFrame &frame)
{
    const auto change = presenceChangeOf(frame);
    if (!change)
        return;
    const auto found = m_presence.constFind(change->first);
    if (found != m_presence.cend() && *found == change->second)
        return;
    QHash<QString, UserStatus> next = m_presence;
    next.insert(change->first, change->second);
    m_presence = std::move(next);
    emit changed();
}

void UserPresenceNotifier::_tearDown()
{
    QObject::disconnect(m_serversWatch);
    const QList<Topic> topics = std::exchange(m_topics, {});
    for (const Topic &topic : topics) {
        if (topic.unsubscribe)
            topic.unsubscribe();
        if (m_realtime)
            m_realtime->leaveTopic(topic.name);
    }
}

QVariantMap UserPresenceNotifier::presenceMap() const
{
    QVariantMap map;
    for (auto it = m_presence.cbegin(); it != m_presence.cend(); ++it)
        map.insert(it.key(), int(it.value()));
    return map;
}

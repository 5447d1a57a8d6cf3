#include "features/gameroom/domain/game_activity.h"

#include "core/network/realtime_manager.h"
#include "features/servers/domain/servers_notifier.h"

using namespace Qt::StringLiterals;

std::optional<std::pair<QString, QString>> gameActivityOf(const RealtimeFrame &frame)
{
    if (frame.event != u"game_activity"_s)
        return std::nullopt;
    const QJsonValue userId = frame.payload[u"user_id"_s];
    if (!userId.isString() || userId.toString().isEmpty())
        return std::nullopt;
    const QJsonValue game = frame.payload[u"game"_s];
    return std::make_pair(userId.toString(), game.isString() ? game.toString() : QString());
}

GameActivityNotifier::GameActivityNotifier(RealtimeManager *realtime, ServersNotifier *servers, QObject *parent)
    : QObject(parent)
    , m_realtime(realtime)
    , m_servers(servers)
{
}

GameActivityNotifier::~GameActivityNotifier() { _tearDown(); }

QStringList GameActivityNotifier::topics() const
{
    QStringList names;
    for (const Topic &topic : m_topics)
        names << topic.name;
    return names;
}

void GameActivityNotifier::rebuild(const QString &ownUserId)
{
    _tearDown();
    const bool hadEntries = !m_games.isEmpty();
    m_games.clear();
    if (hadEntries)
        emit changed();
    if (ownUserId.isEmpty())
        return;
    _listen(u"user:"_s + ownUserId);
    if (m_servers) {
        // Servers joined later are listened to as the list grows; those left stay until the next
        // rebuild, which costs nothing but an idle topic.
        m_serversWatch = connect(m_servers, &ServersNotifier::changed, this, &GameActivityNotifier::_listenToServers);
        m_servers->ensureLoaded();
        _listenToServers();
    }
}

void GameActivityNotifier::_listenToServers()
{
    if (!m_servers)
        return;
    for (const Server &server : m_servers->servers())
        _listen(u"server:"_s + server.id);
}

void GameActivityNotifier::_listen(const QString &topic)
{
    if (!m_realtime)
        return;
    for (const Topic &known : std::as_const(m_topics))
        if (known.name == topic)
            return;
    m_realtime->joinTopic(topic);
    m_topics.append({topic, m_realtime->subscribe(topic, [this](const RealtimeFrame &frame) { _onEvent(frame); })});
}

void GameActivityNotifier::_onEvent(const RealtimeFrame &frame)
{
    const auto change = gameActivityOf(frame);
    if (!change)
        return;
    const auto &[userId, game] = *change;
    // Replaced whole, never changed in place, so every watcher sees a new value.
    QHash<QString, QString> next = m_games;
    if (!game.isEmpty()) {
        if (m_games.value(userId) == game)
            return;
        next.insert(userId, game);
    } else if (!next.remove(userId)) {
        return;
    }
    m_games = std::move(next);
    emit changed();
}

void GameActivityNotifier::_tearDown()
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

QVariantMap GameActivityNotifier::activityMap() const
{
    QVariantMap map;
    for (auto it = m_games.cbegin(); it != m_games.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

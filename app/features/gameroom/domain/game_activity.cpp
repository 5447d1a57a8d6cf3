/*
 * Keeps a map from user id to the game being played, fed by realtime frames. rebuild stops the
 * topics, empties the map and starts listening again; from then on each frame goes to _onEvent,
 * which lets gameActivityOf screen it and emits changed only when the map really differs.
 */
#include "features/gameroom/domain/game_activity.h"

#include "core/network/realtime_manager.h"

using namespace Qt::StringLiterals;

std::optional<std::pair<QString, QString>> gameActivityOf(const RealtimeFrame &frame)
{
    if (frame.event != u"game_activity"_s)
        return std::nullopt;
    const QJsonValue userId = frame.payload[u"user_id"_s];
    if (!userId.isString() || userId.toString().isEmpty())
        return std::nullopt;
    const QJsonValue game = frame.payload[u"game"_s];
    // A game that is missing or not a text becomes empty, which _onEvent takes as the end of
    // playing.
    return std::make_pair(userId.toString(), game.isString() ? game.toString() : QString());
}

GameActivityNotifier::GameActivityNotifier(RealtimeManager *realtime, ServersNotifier *servers, QObject *parent)
    : QObject(parent)
    , m_topics(realtime, servers)
{
}

GameActivityNotifier::~GameActivityNotifier() = default;

QStringList GameActivityNotifier::topics() const { return m_topics.topics(); }

void GameActivityNotifier::rebuild(const QString &ownUserId)
{
    // Listening stops before the map is emptied, so that frames meant for the former user do not
    // refill it.
    m_topics.stop();
    const bool hadEntries = !m_games.isEmpty();
    m_games.clear();
    if (hadEntries)
        emit changed();
    m_topics.start(ownUserId, this, [this](const RealtimeFrame &frame) { _onEvent(frame); });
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
        // remove found no entry, so the user was not playing before either and there is nothing to
        // announce.
        return;
    }
    m_games = std::move(next);
    emit changed();
}

QVariantMap GameActivityNotifier::activityMap() const
{
    QVariantMap map;
    for (auto it = m_games.cbegin(); it != m_games.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

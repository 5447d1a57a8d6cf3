/*
 * Hands QML the notifiers behind the game room and decides how long they live. Rosters and players
 * sit in two maps with a count of holders per key: the first acquire creates and fetches, later
 * ones share the same object, and the last release drops it. Each acquire therefore needs exactly
 * one release with the same ids. The activity notifier is made on first use and kept, and reset()
 * brings all of them over to a new user.
 */
#include "features/gameroom/domain/gameroom_module.h"

#include "core/network/realtime_manager.h"
#include "core/state/app_container.h"
#include "features/gameroom/domain/game_room_view_data.h"
#include "features/servers/domain/server_session.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QJSEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The line break keeps the two ids apart; joined directly, "a" with "bc" and "ab" with "c" would
// share one key.
QString playerKey(const QString &serverId, const QString &userId) { return serverId + u'\n' + userId; }

} // namespace

GameRoomModule::GameRoomModule(ApiClient &api, RealtimeManager *realtime, ServerSession *servers,
                               std::function<QString()> ownUserId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_realtime(realtime)
    , m_servers(servers)
    , m_ownUserId(std::move(ownUserId))
    , m_urlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
    , m_homeFolder(QDir::homePath())
{
}

GameRoomModule::~GameRoomModule()
{
    // The maps hold plain pointers, so entries still held at the end have to be deleted here.
    for (const auto &entry : std::as_const(m_players))
        delete entry.holder;
    for (const auto &entry : std::as_const(m_rosters))
        delete entry.holder;
}

GameRoomModule *GameRoomModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().gameRoom();
    // Without this the QML engine would take ownership of the singleton and could delete an object
    // that belongs to the container.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

GameActivityNotifier *GameRoomModule::gameActivityProvider()
{
    if (!m_activity) {
        m_activity = std::make_unique<GameActivityNotifier>(m_realtime, m_servers ? m_servers->servers() : nullptr);
        QJSEngine::setObjectOwnership(m_activity.get(), QJSEngine::CppOwnership);
        // A notifier made after sign-in missed any earlier reset(), so it is started with the
        // current user here.
        m_activity->rebuild(m_ownUserId ? m_ownUserId() : QString());
    }
    return m_activity.get();
}

GameRoomRosterNotifier *GameRoomModule::acquireRoster(const QString &serverId)
{
    // The lookup inserts an empty entry for a new key. The reference is valid only until something
    // else is inserted into the map.
    Entry<GameRoomRosterNotifier> &entry = m_rosters[serverId];
    if (!entry.holder) {
        entry.holder = new GameRoomRosterNotifier(serverId, &m_api);
        QJSEngine::setObjectOwnership(entry.holder, QJSEngine::CppOwnership);
        entry.holder->refresh();
    }
    ++entry.holders;
    return entry.holder;
}

void GameRoomModule::releaseRoster(const QString &serverId)
{
    auto found = m_rosters.find(serverId);
    // An unknown key is ignored. After two acquires the first release leaves 1 and returns here;
    // the second reaches 0 and goes on.
    if (found == m_rosters.end() || --found->holders > 0)
        return;
    // Nobody watches it any more: the next visit fetches afresh.
    found->holder->deleteLater();
    m_rosters.erase(found);
}

GameRoomPlayerNotifier *GameRoomModule::acquirePlayer(const QString &serverId, const QString &userId)
{
    Entry<GameRoomPlayerNotifier> &entry = m_players[playerKey(serverId, userId)];
    if (!entry.holder) {
        entry.holder = new GameRoomPlayerNotifier(serverId, userId, &m_api, reputationDomain());
        QJSEngine::setObjectOwnership(entry.holder, QJSEngine::CppOwnership);
        entry.holder->refresh();
    }
    ++entry.holders;
    return entry.holder;
}

void GameRoomModule::releasePlayer(const QString &serverId, const QString &userId)
{
    auto found = m_players.find(playerKey(serverId, userId));
    if (found == m_players.end() || --found->holders > 0)
        return;
    // Deletion waits for the event loop, so a call still running in the holder can finish. The
    // entry goes at once, and an acquire before then creates a new holder.
    found->holder->deleteLater();
    m_players.erase(found);
}

GameRoomRosterNotifier *GameRoomModule::rosterIfHeld(const QString &serverId) const
{
    // value() gives an entry with a null holder for an unknown key, without inserting it. The
    // count is not raised, so the pointer is only good while someone else holds it.
    return m_rosters.value(serverId).holder;
}

GameRoomPlayerNotifier *GameRoomModule::playerIfHeld(const QString &serverId, const QString &userId) const
{
    return m_players.value(playerKey(serverId, userId)).holder;
}

void GameRoomModule::reset()
{
    // If the activity was never asked for, nothing needs rebuilding: its first use reads the user
    // id then.
    if (m_activity)
        m_activity->rebuild(m_ownUserId ? m_ownUserId() : QString());
    // What someone else was shown is fetched again for whoever is signed in now.
    for (const auto &entry : std::as_const(m_rosters))
        entry.holder->refresh();
    for (const auto &entry : std::as_const(m_players))
        entry.holder->refresh();
}

bool GameRoomModule::openExternal(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || parsed.host().isEmpty())
        return false;
    return m_urlOpener && m_urlOpener(parsed);
}

void GameRoomModule::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QVariantMap GameRoomModule::rowPill(const QString &status, const QVariant &game, const QString &liveGame) const
{
    // An invalid, null or empty value from QML all count as no name, so the pill falls back to "In
    // game".
    const std::optional<QString> named =
        game.isValid() && !game.isNull() && !game.toString().isEmpty() ? std::optional<QString>(game.toString())
                                                                       : std::nullopt;
    return GameRoomViewData::statusPill(status, named, liveGame, false);
}

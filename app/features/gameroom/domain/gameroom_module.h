#pragma once

#include "features/gameroom/domain/game_activity.h"
#include "features/gameroom/domain/game_room_providers.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <functional>
#include <memory>

class ApiClient;
class RealtimeManager;
class ServerSession;

// The game room feature for QML: the roster of each server's room and the detail of each player
// (held while a view watches them, dropped when none does), the live game activity of the people
// the signed-in user shares a server with, and what the Steam and live tracking dialogs need.
class GameRoomModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(GameActivityNotifier *gameActivityProvider READ gameActivityProvider CONSTANT)
    Q_PROPERTY(QString reputationDomain READ reputationDomain CONSTANT)
    Q_PROPERTY(QString steamCommunityDomain READ steamCommunityDomain CONSTANT)

public:
    GameRoomModule(ApiClient &api, RealtimeManager *realtime, ServerSession *servers,
                   std::function<QString()> ownUserId, QObject *parent = nullptr);
    ~GameRoomModule() override;
    static GameRoomModule *create(QQmlEngine *, QJSEngine *);

    ApiClient &api() const { return m_api; }
    GameActivityNotifier *gameActivityProvider();

    // Get-or-create, counted: the holder lives until every acquire is released.
    GameRoomRosterNotifier *acquireRoster(const QString &serverId);
    void releaseRoster(const QString &serverId);
    GameRoomPlayerNotifier *acquirePlayer(const QString &serverId, const QString &userId);
    void releasePlayer(const QString &serverId, const QString &userId);
    // The holder of a key while someone holds it, else null.
    GameRoomRosterNotifier *rosterIfHeld(const QString &serverId) const;
    GameRoomPlayerNotifier *playerIfHeld(const QString &serverId, const QString &userId) const;

    // The signed-in user changed: the activity map starts over and held holders fetch again.
    void reset();

    // Opens an http(s) address in the system browser; anything else is refused. False when refused
    // or the browser did not open.
    Q_INVOKABLE bool openExternal(const QString &url);
    Q_INVOKABLE void copyText(const QString &text);
    // Replaces the browser (tests).
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_urlOpener = std::move(opener); }

    // The roster row's pill for a player's status and live game: { text, role } or empty.
    Q_INVOKABLE QVariantMap rowPill(const QString &status, const QVariant &game, const QString &liveGame) const;

    static QString defaultReputationDomain() { return QStringLiteral("csrep.gg"); }
    QString reputationDomain() const { return defaultReputationDomain(); }
    QString steamCommunityDomain() const { return QStringLiteral("steamcommunity.com"); }

    // Timings and places that tests shorten or point elsewhere.
    int refreshIntervalMs() const { return m_refreshIntervalMs; }
    void setRefreshIntervalMs(int ms) { m_refreshIntervalMs = ms; }
    int steamPollIntervalMs() const { return m_steamPollIntervalMs; }
    void setSteamPollIntervalMs(int ms) { m_steamPollIntervalMs = ms; }
    QString homeFolder() const { return m_homeFolder; }
    void setHomeFolder(const QString &home) { m_homeFolder = home; }

private:
    template <typename T>
    struct Entry {
        T *holder = nullptr;
        int holders = 0;
    };

    ApiClient &m_api;
    QPointer<RealtimeManager> m_realtime;
    QPointer<ServerSession> m_servers;
    std::function<QString()> m_ownUserId;
    std::function<bool(const QUrl &)> m_urlOpener;
    std::unique_ptr<GameActivityNotifier> m_activity;
    QHash<QString, Entry<GameRoomRosterNotifier>> m_rosters;
    QHash<QString, Entry<GameRoomPlayerNotifier>> m_players;
    int m_refreshIntervalMs = 60000;
    int m_steamPollIntervalMs = 3000;
    QString m_homeFolder;
};

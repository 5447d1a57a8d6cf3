#pragma once

#include "core/network/friendly_errors.h"
#include "features/gameroom/domain/game_room_models.h"
#include "features/servers/domain/load_status.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>
#include <QQmlParserStatus>
#include <memory>
#include <QVariantMap>
#include <QCoro/QCoroTask>

class ApiClient;
class GameRoomModule;

// One answer of the backend in the shared load state. A refetch keeps the last answer on screen: only
// the first load shows "loading", and a late answer of an older fetch is dropped.
class GameRoomFetchNotifier : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)

public:
    // Without an API client the holder shows a fixed answer and never fetches (previews).
    GameRoomFetchNotifier(QString path, ApiClient *api, QObject *parent = nullptr);

    LoadStatus status() const { return m_status; }
    QString statusName() const { return loadStatusName(m_status); }
    CaughtError error() const { return m_error; }
    QString path() const { return m_path; }
    // How many answers arrived so far (tests and benchmarks wait on it).
    int answers() const { return m_answers; }

    // Fetches again; the answer replaces the value when it is still the latest fetch.
    Q_INVOKABLE void refresh();
    QCoro::Task<> reload();
    // Takes `answer` as if the backend had sent it.
    void publish(const QJsonObject &answer);

signals:
    void changed();

protected:
    virtual void accept(const QJsonObject &answer);

private:
    const QString m_path;
    ApiClient *m_api;
    LoadStatus m_status = LoadStatus::loading;
    CaughtError m_error;
    quint64 m_generation = 0;
    int m_answers = 0;
};

// A server's roster.
class GameRoomRosterNotifier : public GameRoomFetchNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the game room module")
    // One map per player, in roster order (see GameRoomViewData::playerRow).
    Q_PROPERTY(QVariantList players READ players NOTIFY changed)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY changed)
    Q_PROPERTY(int linkedCount READ linkedCount NOTIFY changed)
    Q_PROPERTY(bool steamAvailable READ steamAvailable NOTIFY changed)
    Q_PROPERTY(bool faceitAvailable READ faceitAvailable NOTIFY changed)

public:
    GameRoomRosterNotifier(const QString &serverId, ApiClient *api, QObject *parent = nullptr);

    const GameRoomRoster &value() const { return m_roster; }
    QVariantList players() const { return m_rows; }
    int memberCount() const { return m_roster.memberCount; }
    int linkedCount() const { return m_roster.linkedCount; }
    bool steamAvailable() const { return m_roster.sourcesAvailable.steam; }
    bool faceitAvailable() const { return m_roster.sourcesAvailable.faceit; }
    Q_INVOKABLE bool contains(const QString &userId) const;

protected:
    void accept(const QJsonObject &answer) override;

private:
    GameRoomRoster m_roster;
    QVariantList m_rows;
};

// One player's detail.
class GameRoomPlayerNotifier : public GameRoomFetchNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the game room module")
    // Everything the detail pane shows (see GameRoomViewData::playerDetail).
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY changed)

public:
    GameRoomPlayerNotifier(const QString &serverId, const QString &userId, ApiClient *api,
                           QString reputationDomain, QObject *parent = nullptr);

    const GameRoomPlayerDetail &value() const { return m_detail; }
    QVariantMap detail() const { return m_view; }

protected:
    void accept(const QJsonObject &answer) override;

private:
    const QString m_reputationDomain;
    GameRoomPlayerDetail m_detail;
    QVariantMap m_view;
};

// What one open game room watches: the roster of its server and the detail of the selected player,
// held from the module's families while this object lives, and fetched again every minute.
//   GameRoomWatch { id: watch; serverId: view.serverId; selectedUserId: view.selected }
class GameRoomWatch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
    Q_PROPERTY(QString selectedUserId READ selectedUserId WRITE setSelectedUserId NOTIFY selectedUserIdChanged)
    // Fixed answers instead of fetching: the roster, and user id to detail answer.
    Q_PROPERTY(QVariant fixedRoster READ fixedRoster WRITE setFixedRoster NOTIFY fixedChanged)
    Q_PROPERTY(QVariantMap fixedDetails READ fixedDetails WRITE setFixedDetails NOTIFY fixedChanged)
    Q_PROPERTY(GameRoomRosterNotifier *roster READ roster NOTIFY rosterChanged)
    Q_PROPERTY(GameRoomPlayerNotifier *detail READ detail NOTIFY detailChanged)

public:
    explicit GameRoomWatch(QObject *parent = nullptr);
    // For tests: a module other than the container's.
    GameRoomWatch(GameRoomModule *module, QObject *parent = nullptr);
    ~GameRoomWatch() override;

    QString serverId() const { return m_serverId; }
    void setServerId(const QString &serverId);
    QString selectedUserId() const { return m_selectedUserId; }
    void setSelectedUserId(const QString &userId);
    QVariant fixedRoster() const { return m_fixedRoster; }
    void setFixedRoster(const QVariant &answer);
    QVariantMap fixedDetails() const { return m_fixedDetails; }
    void setFixedDetails(const QVariantMap &answers);
    GameRoomRosterNotifier *roster() const { return m_roster; }
    GameRoomPlayerNotifier *detail() const { return m_detail; }

    // Fetches the roster and the selected player's detail again; nothing without a server.
    Q_INVOKABLE void refresh();

    // Holds nothing until QML has set every property, so a fixed answer never starts a fetch first.
    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void serverIdChanged();
    void selectedUserIdChanged();
    void fixedChanged();
    void rosterChanged();
    void detailChanged();

private:
    void _holdRoster();
    void _holdDetail();
    void _releaseRoster();
    void _releaseDetail();

    QPointer<GameRoomModule> m_module;
    QString m_serverId;
    QString m_selectedUserId;
    QVariant m_fixedRoster;
    QVariantMap m_fixedDetails;
    QPointer<GameRoomRosterNotifier> m_roster;
    QPointer<GameRoomPlayerNotifier> m_detail;
    // Keys held from the module's families (empty when the holder is a fixed one of our own).
    QString m_heldRoster;
    QString m_heldDetail;
    std::unique_ptr<GameRoomRosterNotifier> m_ownRoster;
    std::unique_ptr<GameRoomPlayerNotifier> m_ownDetail;
    QTimer m_refreshTimer;
    bool m_complete = true;
};

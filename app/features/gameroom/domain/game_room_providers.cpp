/*
 * Loads a server's roster and one player's detail, and keeps both in a form the view can bind to.
 * The fetch base class runs the request and tracks status, error and a generation number, while
 * its two subclasses override accept to parse the answer and build the view values. The watch
 * decides where each holder comes from: a fixed answer gets a private holder without an API
 * client, otherwise the module lends one by key and gets it back through the matching release.
 * Property setters, completion and the destructor all go through the same hold and release pairs.
 */
#include "features/gameroom/domain/game_room_providers.h"

#include "core/network/api_client.h"
#include "core/state/app_container.h"
#include "features/gameroom/domain/game_room_view_data.h"
#include "features/gameroom/domain/gameroom_module.h"

#include <QJSValue>
#include <QJsonValue>

using namespace Qt::StringLiterals;

GameRoomFetchNotifier::GameRoomFetchNotifier(QString path, ApiClient *api, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_api(api)
{
}

void GameRoomFetchNotifier::refresh()
{
    // A holder of a fixed answer has no client, and reload uses m_api unchecked, so the test
    // belongs here.
    if (m_api)
        reload();
}

void GameRoomFetchNotifier::accept(const QJsonObject &) {}

void GameRoomFetchNotifier::publish(const QJsonObject &answer)
{
    // Outdates any fetch still under way, so its late answer can't overwrite this one.
    ++m_generation;
    accept(answer);
    m_status = LoadStatus::data;
    m_error = {};
    ++m_answers;
    emit changed();
}

QCoro::Task<> GameRoomFetchNotifier::reload()
{
    // The holder may be destroyed while the request is suspended; self must be tested before any
    // member is touched again.
    QPointer<GameRoomFetchNotifier> self(this);
    // With two quick refreshes the fetches carry 1 and 2; when the first returns, 1 no longer
    // equals 2 and it ends without a signal.
    const quint64 generation = ++m_generation;
    try {
        const ApiResponse response = co_await m_api->get(m_path);
        if (!self || generation != m_generation)
            co_return;
        // A null body reads as an empty object: no players, or a player with only defaults.
        accept(response.data.toObject());
        m_status = LoadStatus::data;
        m_error = {};
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        // Only the error and status change here, so the values of the last good answer stay
        // readable.
        m_error = CaughtError::current();
        m_status = LoadStatus::error;
    }
    // Failed fetches count too; only outdated ones are left out.
    ++m_answers;
    emit changed();
}

GameRoomRosterNotifier::GameRoomRosterNotifier(const QString &serverId, ApiClient *api, QObject *parent)
    : GameRoomFetchNotifier(u"/servers/%1/game-room"_s.arg(serverId), api, parent)
{
}

bool GameRoomRosterNotifier::contains(const QString &userId) const
{
    // A player whose id was missing reads as an empty id, which must not match an empty selection.
    if (userId.isEmpty())
        return false;
    for (const GameRoomPlayer &player : m_roster.players)
        if (player.userId == userId)
            return true;
    return false;
}

void GameRoomRosterNotifier::accept(const QJsonObject &answer)
{
    m_roster = GameRoomRoster::fromJson(answer);
    // The rows are built once per answer, so reading the property doesn't convert the roster
    // again.
    QVariantList rows;
    rows.reserve(m_roster.players.size());
    for (const GameRoomPlayer &player : m_roster.players)
        rows << GameRoomViewData::playerRow(player);
    m_rows = std::move(rows);
}

GameRoomPlayerNotifier::GameRoomPlayerNotifier(const QString &serverId, const QString &userId, ApiClient *api,
                                               QString reputationDomain, QObject *parent)
    : GameRoomFetchNotifier(u"/servers/%1/game-room/players/%2"_s.arg(serverId, userId), api, parent)
    , m_reputationDomain(std::move(reputationDomain))
{
}

void GameRoomPlayerNotifier::accept(const QJsonObject &answer)
{
    m_detail = GameRoomPlayerDetail::fromJson(answer);
    // The view is computed against the clock at this moment and stays as it is until the next
    // answer.
    m_view = GameRoomViewData::playerDetail(m_detail, QDateTime::currentDateTime(), m_reputationDomain);
}

// ---- the view's watch ------------------------------------------------------------------------------

GameRoomWatch::GameRoomWatch(QObject *parent)
    : GameRoomWatch(AppContainer::exists() ? AppContainer::instance().gameRoom() : nullptr, parent)
{
}

GameRoomWatch::GameRoomWatch(GameRoomModule *module, QObject *parent)
    : QObject(parent)
    , m_module(module)
{
    // The timer lives exactly as long as the open room.
    m_refreshTimer.setInterval(m_module ? m_module->refreshIntervalMs() : 60000);
    connect(&m_refreshTimer, &QTimer::timeout, this, &GameRoomWatch::refresh);
    m_refreshTimer.start();
}

GameRoomWatch::~GameRoomWatch()
{
    _releaseDetail();
    _releaseRoster();
}

void GameRoomWatch::setServerId(const QString &serverId)
{
    if (serverId == m_serverId)
        return;
    m_serverId = serverId;
    emit serverIdChanged();
    // The detail depends on the server as well as the user, so both holders are replaced.
    _holdRoster();
    _holdDetail();
}

void GameRoomWatch::setSelectedUserId(const QString &userId)
{
    if (userId == m_selectedUserId)
        return;
    m_selectedUserId = userId;
    emit selectedUserIdChanged();
    _holdDetail();
}

void GameRoomWatch::setFixedRoster(const QVariant &answer)
{
    // A script object arrives wrapped; keep plain maps and lists.
    m_fixedRoster = answer.metaType() == QMetaType::fromType<QJSValue>() ? answer.value<QJSValue>().toVariant() : answer;
    emit fixedChanged();
    _holdRoster();
}

void GameRoomWatch::setFixedDetails(const QVariantMap &answers)
{
    m_fixedDetails = answers;
    emit fixedChanged();
    _holdDetail();
}

void GameRoomWatch::refresh()
{
    if (m_serverId.isEmpty())
        return;
    // Holders of fixed answers ignore this, having no client.
    if (m_roster)
        m_roster->refresh();
    if (m_detail)
        m_detail->refresh();
}

void GameRoomWatch::componentComplete()
{
    m_complete = true;
    _holdRoster();
    _holdDetail();
}

void GameRoomWatch::_holdRoster()
{
    if (!m_complete)
        return;
    _releaseRoster();
    if (m_fixedRoster.isValid() && !m_fixedRoster.isNull()) {
        // Published before m_roster points to it; the view learns of the finished holder through
        // rosterChanged.
        m_ownRoster = std::make_unique<GameRoomRosterNotifier>(m_serverId, nullptr);
        m_ownRoster->publish(QJsonValue::fromVariant(m_fixedRoster).toObject());
        m_roster = m_ownRoster.get();
    } else if (m_module && !m_serverId.isEmpty()) {
        m_roster = m_module->acquireRoster(m_serverId);
        // Remembers the key as acquired: when the server changes from "a" to "b", m_serverId is
        // already "b" by the time "a" has to be released.
        m_heldRoster = m_serverId;
    }
    emit rosterChanged();
}

void GameRoomWatch::_releaseRoster()
{
    if (!m_heldRoster.isEmpty() && m_module)
        m_module->releaseRoster(m_heldRoster);
    m_heldRoster.clear();
    m_roster = nullptr;
    m_ownRoster.reset();
}

void GameRoomWatch::_holdDetail()
{
    if (!m_complete)
        return;
    _releaseDetail();
    if (!m_selectedUserId.isEmpty()) {
        if (m_fixedDetails.contains(m_selectedUserId)) {
            m_ownDetail = std::make_unique<GameRoomPlayerNotifier>(
                m_serverId, m_selectedUserId, nullptr,
                m_module ? m_module->reputationDomain() : GameRoomModule::defaultReputationDomain());
            m_ownDetail->publish(QJsonValue::fromVariant(m_fixedDetails.value(m_selectedUserId)).toObject());
            // With a fixed roster, a player lacking a fixed detail gets a null detail instead of a
            // fetch.
            m_detail = m_ownDetail.get();
        } else if (m_module && !m_serverId.isEmpty() && !m_fixedRoster.isValid()) {
            m_detail = m_module->acquirePlayer(m_serverId, m_selectedUserId);
            m_heldDetail = m_serverId + u'\n' + m_selectedUserId;
        }
    }
    emit detailChanged();
}

void GameRoomWatch::_releaseDetail()
{
    if (!m_heldDetail.isEmpty() && m_module) {
        // The key "s1\nu7" is cut at index 2 into "s1" and "u7"; this relies on server ids holding
        // no newline.
        const qsizetype cut = m_heldDetail.indexOf(u'\n');
        m_module->releasePlayer(m_heldDetail.left(cut), m_heldDetail.mid(cut + 1));
    }
    // An empty key marks nothing as held, so a repeated call can't release twice.
    m_heldDetail.clear();
    m_detail = nullptr;
    m_ownDetail.reset();
}

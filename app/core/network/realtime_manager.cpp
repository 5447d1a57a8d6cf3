#include "core/network/realtime_manager.h"

#include "core/network/phoenix_frame.h"
#include "core/network/socket_address.h"
#include "core/platform/network_reachability.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kPhoenixTopic = u"phoenix"_s;
const QString kReply = u"phx_reply"_s;

// A socket closed on purpose gets this long to finish its closing handshake before it is cut.
constexpr int kCloseGraceMs = 2000;

QString describe(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

} // namespace

std::chrono::milliseconds RealtimeManager::reconnectDelay(int attempt)
{
    const qint64 factor = qint64(1) << std::clamp(attempt, 0, 10);
    return std::chrono::milliseconds(std::min<qint64>(factor * 1000, 30000));
}

std::optional<int> RealtimeManager::refusedStatus(const QString &socketError)
{
    // "QWebSocketPrivate::processHandshake: Unhandled http status code: 403 (Forbidden)."
    static const QRegularExpression pattern(u"status code: (\\d{3})"_s);
    const QRegularExpressionMatch match = pattern.match(socketError);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString RealtimeManager::nameOf(ConnectionState state)
{
    switch (state) {
    case ConnectionState::disconnected: return u"disconnected"_s;
    case ConnectionState::connecting: return u"connecting"_s;
    case ConnectionState::connected: return u"connected"_s;
    case ConnectionState::reconnecting: return u"reconnecting"_s;
    }
    return {};
}

RealtimeManager::RealtimeManager(QString websocketBase, TokenProvider accessToken, Clock &clock,
                                 std::unique_ptr<NetworkReachability> reachability, QObject *parent)
    : QObject(parent)
    , m_websocketBase(std::move(websocketBase))
    , m_accessToken(std::move(accessToken))
    , m_clock(clock)
    , m_reachability(std::move(reachability))
{
    if (m_reachability)
        QObject::connect(m_reachability.get(), &NetworkReachability::connectivityRegained, this,
                         &RealtimeManager::_onConnectivityRegained);
}

RealtimeManager::~RealtimeManager()
{
    // Views may already be half torn down; they hear nothing more from us.
    m_disposed = true;
    disconnect();
}

void RealtimeManager::connect()
{
    if (m_state == ConnectionState::connected || m_state == ConnectionState::connecting)
        return;
    m_manualDisconnect = false;
    m_reconnectTimer.reset();
    ++m_renewal;
    _setAttempt(0);
    _attemptConnection();
}

void RealtimeManager::disconnect()
{
    m_manualDisconnect = true;
    m_heartbeat.reset();
    m_reconnectTimer.reset();
    ++m_renewal;
    if (m_socket) {
        QWebSocket *socket = std::exchange(m_socket, nullptr);
        socket->disconnect(this);
        // Say goodbye properly, but do not wait forever for a peer that has gone silent.
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
        socket->close();
    }
    m_pendingJoins.clear();
    m_joinedTopics.clear();
    m_handlers.clear();
    _setState(ConnectionState::disconnected);
}

void RealtimeManager::dispose()
{
    disconnect();
    m_disposed = true;
}

void RealtimeManager::retryNow()
{
    if (m_manualDisconnect || m_state == ConnectionState::connected
        || m_state == ConnectionState::connecting)
        return;
    m_reconnectTimer.reset();
    _reconnect();
}

void RealtimeManager::_onConnectivityRegained()
{
    // Only a pending back-off is cut short; a manager that is not meant to connect stays put.
    if (m_state == ConnectionState::reconnecting)
        retryNow();
}

void RealtimeManager::joinTopic(const QString &topic)
{
    for (JoinedTopic &joined : m_joinedTopics) {
        if (joined.topic == topic) {
            ++joined.consumers;
            return;
        }
    }
    m_joinedTopics.append({topic, 1});
    _sendJoin(topic);
}

void RealtimeManager::leaveTopic(const QString &topic)
{
    const auto it = std::find_if(m_joinedTopics.begin(), m_joinedTopics.end(),
                                 [&](const JoinedTopic &joined) { return joined.topic == topic; });
    // A leave without a matching join must not take the topic away from its real consumers.
    if (it == m_joinedTopics.end())
        return;
    if (--it->consumers > 0)
        return;
    m_joinedTopics.erase(it);
    _send({std::nullopt, std::nullopt, topic, u"phx_leave"_s, {}});
    m_handlers.remove(topic);
}

std::function<void()> RealtimeManager::subscribe(const QString &topic, Handler handler)
{
    const quint64 id = m_nextSubscriptionId++;
    m_handlers[topic].append({id, std::move(handler)});
    return [self = QPointer<RealtimeManager>(this), topic, id] {
        if (!self)
            return;
        const auto it = self->m_handlers.find(topic);
        if (it == self->m_handlers.end())
            return;
        it->removeIf([id](const Subscription &s) { return s.id == id; });
        if (it->isEmpty())
            self->m_handlers.erase(it);
    };
}

void RealtimeManager::push(const QString &topic, const QString &event, const QJsonObject &payload)
{
    _send({std::nullopt, QString::number(m_clock.nowMs()), topic, event, payload});
}

void RealtimeManager::_attemptConnection()
{
    if (m_manualDisconnect || m_state == ConnectionState::connected
        || m_state == ConnectionState::connecting)
        return;
    const QString token = m_accessToken ? m_accessToken() : QString();
    if (token.isEmpty())
        return;
    m_token = token;
    _setState(ConnectionState::connecting);
    if (m_state != ConnectionState::connecting)
        return; // a listener changed course

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    QObject::connect(socket, &QWebSocket::connected, this, &RealtimeManager::_onOpened);
    QObject::connect(socket, &QWebSocket::disconnected, this, &RealtimeManager::_onSocketEnded);
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     &RealtimeManager::_onSocketError);
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, &RealtimeManager::_onText);
    _log(u"[WS] Connecting to "_s + redactedRealtimeSocketUrl(m_websocketBase));
    // May report a failure before it returns (an unusable address); the handlers above take it.
    socket->open(realtimeSocketUrl(m_websocketBase, token));
}

void RealtimeManager::_onOpened()
{
    m_state = ConnectionState::connected;
    _setAttempt(0);
    m_unansweredHeartbeats = 0;
    // This token worked; should it be refused later, it is worth renewing.
    m_renewedToken.clear();
    m_heartbeat = m_clock.schedule(kHeartbeatInterval, true, [this] { _onHeartbeat(); });
    // Rejoin before announcing the connection, so that a consumer that joins in reaction to it is
    // not joined twice.
    for (const JoinedTopic &joined : std::as_const(m_joinedTopics))
        _sendJoin(joined.topic);
    if (!m_disposed)
        emit connectionStateChanged(m_state);
}

void RealtimeManager::_onSocketEnded()
{
    QString failure;
    if (m_state == ConnectionState::connecting) {
        failure = m_socket ? m_socket->errorString() : QString();
        _log(u"[WS] Connection failed: "_s + (failure.isEmpty() ? u"connection closed"_s : failure));
    }
    _handleDisconnect(failure);
}

void RealtimeManager::_onSocketError()
{
    const QString reason = m_socket ? m_socket->errorString() : QString();
    QString failure;
    if (m_state == ConnectionState::connecting) {
        failure = reason;
        _log(u"[WS] Connection failed: "_s + reason);
    } else {
        _log(u"[WS] Error: "_s + reason);
    }
    _handleDisconnect(failure);
}

void RealtimeManager::_handleDisconnect(const QString &connectFailure)
{
    if (m_state != ConnectionState::connected && m_state != ConnectionState::connecting)
        return;
    m_heartbeat.reset();
    _dropSocket();
    // Replies to joins sent on the lost socket can no longer come.
    m_pendingJoins.clear();
    _setState(ConnectionState::disconnected);
    if (m_manualDisconnect || m_state != ConnectionState::disconnected)
        return;

    // A refused upgrade means the token has expired (or the session is gone): the same token
    // would be refused after every back-off, so renew it first, through the REST client's one
    // renewal, which also ends the session when the backend refuses that.
    const std::optional<int> status = refusedStatus(connectFailure);
    if (status && (*status == 401 || *status == 403) && m_renewToken && m_token != m_renewedToken) {
        _log(u"[WS] The backend refused the access token (%1); renewing it"_s.arg(*status));
        _setState(ConnectionState::reconnecting);
        _renewAndReconnect(m_token);
        return;
    }
    _scheduleReconnect();
}

QCoro::Task<> RealtimeManager::_renewAndReconnect(QString refusedToken)
{
    QPointer<RealtimeManager> self(this);
    const quint64 renewal = ++m_renewal;
    bool renewed = false;
    try {
        renewed = co_await m_renewToken(refusedToken);
    } catch (const std::exception &error) {
        if (self)
            _log(u"[WS] Renewing the token failed: "_s + QString::fromUtf8(error.what()));
    }
    if (!self || renewal != m_renewal || m_manualDisconnect || m_state != ConnectionState::reconnecting)
        co_return;
    const QString token = m_accessToken ? m_accessToken() : QString();
    if (renewed)
        m_renewedToken = token;
    // Renewed: connect at once. Session ended (no token): `_reconnect` stops for good. Renewal
    // failed for the network's sake: the ordinary back-off.
    if (renewed || token.isEmpty())
        _reconnect();
    else
        _scheduleReconnect();
}

void RealtimeManager::_scheduleReconnect()
{
    const auto delay = reconnectDelay(m_attempt);
    _log(u"[WS] Reconnecting in %1s (attempt %2)"_s.arg(delay.count() / 1000).arg(m_attempt + 1));
    _setAttempt(m_attempt + 1);
    _setState(ConnectionState::reconnecting);
    m_reconnectTimer = m_clock.schedule(delay, false, [this] {
        m_reconnectTimer.reset();
        _reconnect();
    });
}

void RealtimeManager::_reconnect()
{
    if (m_manualDisconnect)
        return;
    if (!m_accessToken || m_accessToken().isEmpty()) {
        _log(u"[WS] No token available, aborting reconnect"_s);
        _setState(ConnectionState::disconnected);
        return;
    }
    _attemptConnection();
}

void RealtimeManager::_onHeartbeat()
{
    // A peer that no longer answers heartbeats is gone even if the operating system has not noticed
    // yet; without this the client would show "connected" while every event is lost. One late
    // reply is allowed: closing on it would turn a busy moment into an outage.
    if (m_unansweredHeartbeats > kMissedHeartbeatsAllowed) {
        _log(u"[WS] Error: heartbeats not answered, closing the connection"_s);
        _handleDisconnect();
        return;
    }
    ++m_unansweredHeartbeats;
    _send({std::nullopt, std::nullopt, kPhoenixTopic, u"heartbeat"_s, {}});
}

void RealtimeManager::_sendJoin(const QString &topic)
{
    // Joins that cannot go out now are sent when the connection opens.
    if (m_state != ConnectionState::connected || !m_socket)
        return;
    const QString ref = QString::number(++m_refCounter);
    m_pendingJoins.insert(ref, topic);
    _send({ref, ref, topic, u"phx_join"_s, {}});
}

void RealtimeManager::_send(const PhoenixFrame &frame)
{
    if (m_state != ConnectionState::connected || !m_socket)
        return;
    m_socket->sendTextMessage(QString::fromUtf8(encodePhoenixFrame(frame)));
}

void RealtimeManager::_onText(const QString &text)
{
    try {
        const PhoenixFrame frame = decodePhoenixFrame(text.toUtf8());
        if (frame.event == kReply) {
            if (frame.topic == kPhoenixTopic)
                m_unansweredHeartbeats = 0;
            if (frame.ref && m_pendingJoins.remove(*frame.ref) > 0
                && frame.payload.value(u"status"_s).toString() == u"error"_s) {
                const QJsonValue response = frame.payload.value(u"response"_s);
                _log(u"[WS] Join failed for "_s + frame.topic + u": "_s + describe(response));
                _deliver({frame.topic, u"join_error"_s, response.toObject()});
            }
        }
        _deliver({frame.topic, frame.event, frame.payload});
    } catch (const std::exception &e) {
        _log(u"[WS] Failed to parse message: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        _log(u"[WS] Failed to parse message: unknown error"_s);
    }
}

void RealtimeManager::_deliver(const RealtimeFrame &frame)
{
    // Handlers may subscribe, unsubscribe or leave while we deliver: work from a snapshot and skip
    // anyone removed meanwhile.
    const QList<Subscription> snapshot = m_handlers.value(frame.topic);
    QPointer<RealtimeManager> self(this);
    for (const Subscription &subscription : snapshot) {
        if (!self)
            return;
        const auto current = m_handlers.constFind(frame.topic);
        if (current == m_handlers.constEnd()
            || std::none_of(current->begin(), current->end(),
                            [&](const Subscription &s) { return s.id == subscription.id; }))
            continue;
        subscription.handler(frame);
    }
}

void RealtimeManager::_dropSocket()
{
    if (!m_socket)
        return;
    QWebSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void RealtimeManager::_setState(ConnectionState state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (!m_disposed)
        emit connectionStateChanged(state);
}

void RealtimeManager::_setAttempt(int attempt)
{
    if (m_attempt == attempt)
        return;
    m_attempt = attempt;
    if (!m_disposed)
        emit reconnectAttemptChanged();
}

void RealtimeManager::_log(const QString &line) const
{
    QString scrubbed = line;
    if (!m_token.isEmpty()) {
        scrubbed.replace(m_token, u"<redacted>"_s);
        scrubbed.replace(QString::fromLatin1(QUrl::toPercentEncoding(m_token)), u"<redacted>"_s);
    }
    qDebug().noquote() << scrubbed;
}

/*
 * Runs a WebSocket session that starts with a join handshake and then passes decoded server
 * messages on as signals. join() is a coroutine that waits in steps: socket events, timers and the
 * first join message all report through finishStep(), and the first of them to arrive settles the
 * step. If the newer endpoint answers 404, the older one is tried. Once joined, a repeating ping
 * and a one-shot deadline watch the connection, and its loss is announced through closed(). The
 * m_joined flag decides whether a disconnection ends a step or the session.
 */
#include "signal_client.h"

#include "core/state/signal_or_end.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <stdexcept>

namespace media {
namespace {

// Sent as plain integers through stepDone, except Gone: no event emits it, and open() returns it
// when the wait ends without a signal.
enum Outcome { Opened = 0, Joined = 1, Failed = 2, TimedOut = 3, Gone = 4 };

} // namespace

SignalClient::SignalClient(QObject *parent) : QObject(parent)
{
    // Counts finished steps, so that onDisconnected() can tell whether another event has already
    // settled the one it saw.
    connect(this, &SignalClient::stepDone, this, [this] { ++m_stepSerial; });
    connect(&m_pingTimer, &QTimer::timeout, this, &SignalClient::sendPing);
    m_pongDeadline.setSingleShot(true);
    connect(&m_pongDeadline, &QTimer::timeout, this, [this] {
        if (!m_socket)
            return;
        m_pingTimer.stop();
        // Cut off before the abort, whose own disconnected signal would otherwise announce a
        // second closed().
        m_socket->disconnect(this);
        m_socket->abort();
        emit closed(QStringLiteral("the media server stopped answering"));
    });
}

SignalClient::~SignalClient()
{
    // The socket can still signal while it is being destroyed; no handler may run on a
    // half-destroyed client.
    if (m_socket)
        m_socket->disconnect(this);
}

bool SignalClient::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<int> SignalClient::open(QUrl url, QString token)
{
    // Late signals of a replaced socket must not settle the step of the new one.
    if (m_socket)
        m_socket->disconnect(this);
    m_socket = std::make_unique<QWebSocket>();
    m_socketError.clear();
    QWebSocket *socket = m_socket.get();
    connect(socket, &QWebSocket::connected, this, [this] { finishStep(Opened); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket] {
        m_socketError = socket->errorString();
        finishStep(Failed);
    });
    connect(socket, &QWebSocket::disconnected, this, &SignalClient::onDisconnected);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &SignalClient::onBinary);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] { finishStep(TimedOut); });
    deadline.start(kJoinTimeoutMs);
    // Has to be set before the socket opens, since finishStep() drops every outcome while it is
    // false.
    m_awaitingStep = true;
    socket->open(request);
    const auto outcome = co_await SignalOrEnd(this, &SignalClient::stepDone);
    // Without an outcome the client itself is gone: nothing of it may be touched any more.
    co_return outcome ? *outcome : int(Gone);
}

QCoro::Task<livekit::JoinResponse> SignalClient::join(QUrl serverUrl, QString token, signal::JoinParameters parameters)
{
    m_joined = false;
    m_join.reset();
    m_legacy = false;
    int outcome = co_await open(signal::signalUrl(serverUrl, parameters), token);
    if (outcome == Gone)
        throw std::runtime_error("the call ended while joining");
    // Servers without the newer endpoint refuse its upgrade with 404.
    if (outcome == Failed && m_socketError.contains(QLatin1String("404"))) {
        m_legacy = true;
        outcome = co_await open(signal::legacySignalUrl(serverUrl, parameters), token);
        if (outcome == Gone)
            throw std::runtime_error("the call ended while joining");
    }
    if (outcome == Opened) {
        // The join message may arrive after Opened was reported but before this coroutine resumed.
        // Its outcome was dropped then, yet m_join is filled, so waiting again would only run into
        // the timeout.
        if (!m_join) {
            QTimer deadline;
            deadline.setSingleShot(true);
            connect(&deadline, &QTimer::timeout, this, [this] { finishStep(TimedOut); });
            deadline.start(kJoinTimeoutMs);
            m_awaitingStep = true;
            const auto step = co_await SignalOrEnd(this, &SignalClient::stepDone);
            if (!step)
                throw std::runtime_error("the call ended while joining");
            outcome = *step;
        } else {
            outcome = Joined;
        }
    }
    if (outcome != Joined || !m_join) {
        QString reason;
        if (outcome == TimedOut)
            reason = QStringLiteral("the media server did not answer");
        else if (m_socketError.contains(QLatin1String("401")) || m_socketError.contains(QLatin1String("403")))
            reason = QStringLiteral("the media server refused the access token");
        else if (!m_socketError.isEmpty())
            reason = QStringLiteral("the media server could not be reached (%1)").arg(m_socketError);
        else
            reason = QStringLiteral("the media server closed the connection");
        if (m_socket) {
            // Silenced first, so that the abort does not report a failure already being thrown
            // here.
            m_socket->disconnect(this);
            m_socket->abort();
        }
        throw std::runtime_error(reason.toStdString());
    }
    m_joined = true;
    // The deadline is kept at least a second longer than the interval: an interval of 10 with a
    // timeout of 5 gives 11 seconds. A server that sends 0 for both gets a ping every second and a
    // deadline of 2.
    const int interval = std::max(1, m_join->ping_interval());
    m_pingTimer.start(interval * 1000);
    m_pongDeadline.setInterval(std::max(interval + 1, m_join->ping_timeout()) * 1000);
    sendPing();
    co_return livekit::JoinResponse(*m_join);
}

void SignalClient::send(const livekit::SignalRequest &request)
{
    if (isOpen())
        m_socket->sendBinaryMessage(signal::encode(request));
}

void SignalClient::leave()
{
    m_leaving = true;
    m_pingTimer.stop();
    m_pongDeadline.stop();
    if (!m_socket)
        return;
    // Must come before the close, as send() does nothing on a socket that is not connected. The
    // flush pushes the message out, and disconnecting the signals keeps closed() from following.
    send(signal::leaveRequest());
    m_socket->flush();
    m_socket->disconnect(this);
    m_socket->close();
}

void SignalClient::sendPing()
{
    send(signal::pingRequest(QDateTime::currentMSecsSinceEpoch(), m_lastRtt));
    // A running deadline is not restarted, otherwise regular pings would keep postponing it. With
    // pings every 10 seconds and a deadline of 15, silence since second 0 is noticed at 15 despite
    // the ping at 10.
    if (!m_pongDeadline.isActive())
        m_pongDeadline.start();
}

// Sorts incoming frames: undecodable ones are dropped, pongs and the first join are used up here,
// and the rest goes out as message().
void SignalClient::onBinary(const QByteArray &bytes)
{
    const auto response = signal::decodeResponse(bytes);
    if (!response)
        return;
    if (response->has_pong_resp() || response->message_case() == livekit::SignalResponse::kPong) {
        m_pongDeadline.stop();
        // Only this form of pong echoes the ping's time: sent at 1000 and back at 1040 makes 40
        // ms, reported in the next ping. The plain pong just stops the deadline.
        if (response->has_pong_resp())
            m_lastRtt = QDateTime::currentMSecsSinceEpoch() - response->pong_resp().last_ping_timestamp();
        return;
    }
    if (!m_joined && response->has_join()) {
        m_join = response->join();
        finishStep(Joined);
        return;
    }
    emit message(*response);
}

void SignalClient::finishStep(int outcome)
{
    // The awaiting coroutine hears of the signal through a queued call; a second emission in the
    // same pass would queue a second call into an awaiter that is gone once the first resumed it.
    if (!m_awaitingStep)
        return;
    m_awaitingStep = false;
    emit stepDone(outcome);
}

void SignalClient::onDisconnected()
{
    m_pingTimer.stop();
    m_pongDeadline.stop();
    if (!m_joined) {
        // A refused upgrade reports the disconnection before the error that says why: let the
        // error speak first, and count this only when nothing else has.
        const quint64 serial = m_stepSerial;
        // Queued to run after the pending error. If the serial was 4 here and the error raised it
        // to 5, this call does nothing, so it cannot fail the retry on the older endpoint.
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (serial == m_stepSerial)
                    finishStep(Failed);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!m_leaving)
        emit closed(QStringLiteral("the connection to the media server was lost"));
}

} // namespace media

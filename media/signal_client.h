#pragma once

// The signalling socket to the media server: opens "<url>/rtc/v1" (or "/rtc" where that is
// missing) with the token in the Authorization header, waits for the join response, keeps the
// session alive with pings, and hands every later message on as it arrives.

#include "signal_codec.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QWebSocket>
#include <memory>

namespace media {

class SignalClient : public QObject {
    Q_OBJECT

public:
    explicit SignalClient(QObject *parent = nullptr);
    ~SignalClient() override;

    // Completes with the join response; throws std::runtime_error with a readable reason.
    // `legacy` tells whether the older endpoint was used (then the publisher's offer was not
    // part of the join and must be sent now).
    QCoro::Task<livekit::JoinResponse> join(QUrl serverUrl, QString token, signal::JoinParameters parameters);
    bool usedLegacyEndpoint() const { return m_legacy; }
    bool isOpen() const;

    void send(const livekit::SignalRequest &request);
    // Says goodbye to the server and closes; no closed() follows.
    void leave();

    // How long joining may take before it counts as failed.
    static constexpr int kJoinTimeoutMs = 15000;

signals:
    void message(const livekit::SignalResponse &response);
    // The server or the network ended the session.
    void closed(const QString &reason);

    // Internal: the first outcome of opening the socket or of waiting for the join.
    void stepDone(int outcome);

private:
    QCoro::Task<int> open(QUrl url, QString token);
    void onBinary(const QByteArray &bytes);
    void onDisconnected();
    void sendPing();
    // Ends the step being waited for with `outcome`; later outcomes of the same step are dropped.
    void finishStep(int outcome);

    std::unique_ptr<QWebSocket> m_socket;
    bool m_legacy = false;
    bool m_joined = false;
    bool m_leaving = false;
    std::optional<livekit::JoinResponse> m_join;
    QString m_socketError;
    QTimer m_pingTimer;
    QTimer m_pongDeadline;
    qint64 m_lastRtt = 0;
    quint64 m_stepSerial = 0;
    bool m_awaitingStep = false;
};

} // namespace media

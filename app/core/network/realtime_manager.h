#pragma once

#include "core/platform/clock.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NetworkReachability;
class QWebSocket;
struct PhoenixFrame;

// What a handler receives for each frame of its topic.
struct RealtimeFrame {
    QString topic;
    QString event;
    QJsonObject payload;
};

// The client's single WebSocket to the backend (Phoenix Channels 2.0.0). Consumers join a topic and
// subscribe handlers; joins are counted so that the topic stays joined while anyone still needs
// it, and every joined topic is joined again after a reconnect. A lost connection is retried with
// a growing back-off until `disconnect()`.
class RealtimeManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    // The state's name ("disconnected", "connecting", "connected", "reconnecting") for views.
    Q_PROPERTY(QString connectionState READ connectionStateName NOTIFY connectionStateChanged)
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt NOTIFY reconnectAttemptChanged)

public:
    enum class ConnectionState { disconnected, connecting, connected, reconnecting };
    Q_ENUM(ConnectionState)

    using Handler = std::function<void(const RealtimeFrame &)>;
    using TokenProvider = std::function<QString()>;
    // Renews the session after the backend refused `refusedToken`; yields whether a newer token is
    // stored (see ApiClient::renewAccess).
    using TokenRenewer = std::function<QCoro::Task<bool>(QString refusedToken)>;

    static constexpr std::chrono::milliseconds kHeartbeatInterval{30000};
    // Heartbeats that may go unanswered before the connection counts as dead: one late reply is
    // a busy peer, not a lost one.
    static constexpr int kMissedHeartbeatsAllowed = 1;
    // The wait before the next try after `attempt` consecutive failures: 1, 2, 4, 8, 16, then 30 s.
    static std::chrono::milliseconds reconnectDelay(int attempt);
    static QString nameOf(ConnectionState state);

    // `websocketBase` is the backend's ws:// or wss:// base address; `accessToken` returns the
    // current access token, empty when there is none. `reachability` may be null.
    RealtimeManager(QString websocketBase, TokenProvider accessToken, Clock &clock = Clock::system(),
                    std::unique_ptr<NetworkReachability> reachability = nullptr,
                    QObject *parent = nullptr);
    ~RealtimeManager() override;

    // Without a renewer a refused connect is retried with the same token after the back-off.
    void setTokenRenewer(TokenRenewer renewer) { m_renewToken = std::move(renewer); }
    // The HTTP status with which the backend refused the upgrade, read from the socket's error
    // text (Qt 6.4 reports it nowhere else); none for failures that are not a refusal.
    static std::optional<int> refusedStatus(const QString &socketError);

    void connect();
    // Ends the connection for good: no retries until the next `connect()`; forgets every topic
    // and handler.
    void disconnect();
    // Skips the current back-off wait; the attempt count is kept.
    Q_INVOKABLE void retryNow();

    void joinTopic(const QString &topic);
    void leaveTopic(const QString &topic);
    // Returns the call that removes exactly this handler again (harmless to call twice, or after
    // the manager is gone).
    [[nodiscard]] std::function<void()> subscribe(const QString &topic, Handler handler);
    // Sent only while connected; otherwise dropped.
    void push(const QString &topic, const QString &event, const QJsonObject &payload);
    // `disconnect()`, then no further state changes are published.
    void dispose();

    ConnectionState state() const { return m_state; }
    QString connectionStateName() const { return nameOf(m_state); }
    int reconnectAttempt() const { return m_attempt; }

signals:
    void connectionStateChanged(RealtimeManager::ConnectionState state);
    void reconnectAttemptChanged();

private:
    struct Subscription {
        quint64 id;
        Handler handler;
    };
    struct JoinedTopic {
        QString topic;
        int consumers;
    };

    void _attemptConnection();
    void _onOpened();
    void _onSocketEnded();
    void _onSocketError();
    void _onText(const QString &text);
    // `connectFailure` is the socket's error text when a connection attempt failed.
    void _handleDisconnect(const QString &connectFailure = {});
    void _scheduleReconnect();
    QCoro::Task<> _renewAndReconnect(QString refusedToken);
    void _reconnect();
    void _onHeartbeat();
    void _onConnectivityRegained();
    void _sendJoin(const QString &topic);
    void _send(const PhoenixFrame &frame);
    void _deliver(const RealtimeFrame &frame);
    void _dropSocket();
    void _setState(ConnectionState state);
    void _setAttempt(int attempt);
    void _log(const QString &line) const;

    const QString m_websocketBase;
    const TokenProvider m_accessToken;
    TokenRenewer m_renewToken;
    Clock &m_clock;
    std::unique_ptr<NetworkReachability> m_reachability;

    QWebSocket *m_socket = nullptr;
    ConnectionState m_state = ConnectionState::disconnected;
    int m_attempt = 0;
    bool m_manualDisconnect = false;
    bool m_disposed = false;
    int m_refCounter = 0;
    QHash<QString, QString> m_pendingJoins; // message reference -> topic
    QList<JoinedTopic> m_joinedTopics;      // in the order they were first joined
    QHash<QString, QList<Subscription>> m_handlers;
    quint64 m_nextSubscriptionId = 1;
    std::unique_ptr<ScheduledCall> m_heartbeat;
    std::unique_ptr<ScheduledCall> m_reconnectTimer;
    int m_unansweredHeartbeats = 0;
    // The token a renewal last handed us: if that one is refused too, renewing again would only
    // loop, so the ordinary back-off applies.
    QString m_renewedToken;
    quint64 m_renewal = 0;
    // The token of the current connection, kept only to scrub it from log lines.
    QString m_token;
};

using ConnectionState = RealtimeManager::ConnectionState;

#pragma once

#include "core/network/friendly_errors.h"
#include "shared/models/user.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class ApiClient;
class TokenStorage;
class RealtimeManager;
class SessionExpiredNotifier;
struct RealtimeFrame;

// Whether a session exists and who it belongs to. Signed in without a user means the user could
// not be fetched (an offline start).
struct AuthState {
    Q_GADGET
    QML_VALUE_TYPE(authState)
    Q_PROPERTY(bool isLoggedIn MEMBER isLoggedIn CONSTANT)
    Q_PROPERTY(QVariant currentUser READ currentUserOrNull CONSTANT)

public:
    bool isLoggedIn = false;
    std::optional<User> currentUser;

    static AuthState signedOut() { return {}; }
    static AuthState signedIn(std::optional<User> user) { return {true, std::move(user)}; }
    QString toString() const;
    bool operator==(const AuthState &) const = default;

private:
    QVariant currentUserOrNull() const;
};

// The wording of a failed sign-in or registration: the backend's own sentence when it gave one
// (a refused password says so, rather than "your session has expired"), else the usual wording
// with the operation's fallback.
QString authFailureText(const std::exception_ptr &error, const QString &fallback);

// The sign-in session: restores it from the stored tokens, signs in, registers and signs out, and
// keeps the signed-in user's own presence status current from the realtime socket. Its value is a
// load state: loading, an AuthState, or the failure of the last sign-in or registration.
class AuthNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the state container")
    Q_PROPERTY(Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    // False while loading and in error, as the router counts it.
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY stateChanged)
    Q_PROPERTY(QVariant currentUser READ currentUserOrNull NOTIFY stateChanged)
    Q_PROPERTY(CaughtError error READ error NOTIFY stateChanged)
    // The sentence to show for the failure held in the error state; empty otherwise.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)

public:
    enum class Status { Loading, Data, Error };
    Q_ENUM(Status)

    static inline const QString kSignInFallback = QStringLiteral("Could not sign in — please try again.");
    static inline const QString kRegisterFallback =
        QStringLiteral("Could not create the account — please try again.");

    AuthNotifier(ApiClient &api, TokenStorage &tokens, RealtimeManager &realtime,
                 SessionExpiredNotifier &sessionExpired, QObject *parent = nullptr);
    // Stops listening to the own presence topic and leaves it.
    ~AuthNotifier() override;

    // Starts the first restore (the value is loading until it ends).
    void start();

    // Restore from the stored tokens; it never fails, every outcome is a state.
    QCoro::Task<> build();
    // Failures become the error state; they are not thrown.
    QCoro::Task<> login(QString email, QString password);
    QCoro::Task<> registerAccount(QString email, QString password, QString username);
    // Never fails, also without the backend.
    QCoro::Task<> logout();
    // Throws the request's failure and then leaves the state as it was.
    QCoro::Task<> refreshUser();
    // Throws the request's failure.
    QCoro::Task<> forgotPassword(QString email);
    void setStatusLocally(UserStatus status);

    // The handler of the own presence topic.
    void _onPresenceEvent(const RealtimeFrame &frame);
    void _onOwnProfileEvent(const QJsonObject &payload);

    // For views: each starts the operation and reports through the state.
    Q_INVOKABLE void submitLogin(const QString &email, const QString &password);
    Q_INVOKABLE void submitRegister(const QString &email, const QString &password, const QString &username);
    Q_INVOKABLE void submitLogout();

    Status status() const { return m_status; }
    bool loading() const { return m_status == Status::Loading; }
    bool hasError() const { return m_status == Status::Error; }
    // The state's value, when it holds one.
    std::optional<AuthState> value() const { return m_value; }
    bool isLoggedIn() const { return m_value && m_value->isLoggedIn; }
    std::optional<User> currentUser() const { return m_value ? m_value->currentUser : std::nullopt; }
    CaughtError error() const { return m_error; }
    QString errorMessage() const { return m_errorMessage; }
    // The own presence topic listened to, or empty.
    QString presenceTopic() const { return m_presenceTopic; }

signals:
    // Every replacement of the state.
    void stateChanged();
    // The state became signed in from one that was not (a sign-in or registration that succeeded,
    // or a restore that found a session).
    void signedIn();

private:
    QCoro::Task<> signIn(QString path, QJsonObject body, QString fallback);
    void _listenForPresence(const QString &userId);
    void _stopListening();
    void _invalidate();
    void setLoading();
    void setData(AuthState state);
    void setError(CaughtError error, QString message);
    void publish(bool wasSignedIn);
    QVariant currentUserOrNull() const;

    ApiClient &m_api;
    TokenStorage &m_tokens;
    RealtimeManager &m_realtime;
    SessionExpiredNotifier &m_sessionExpired;

    Status m_status = Status::Loading;
    std::optional<AuthState> m_value;
    CaughtError m_error;
    QString m_errorMessage;
    // Each operation that replaces the whole state takes a new generation; an answer for an older
    // one is dropped, so that the last operation started decides the state.
    quint64 m_generation = 0;
    QString m_presenceTopic;
    std::function<void()> m_unsubscribePresence;
};

// The forgot-password form's request: validates the address, sends it, and says whether it went out.
// It lives with the screen, so an answer that arrives after the screen closed changes nothing.
class PasswordResetRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool sent READ sent NOTIFY changed)
    // The address as typed when the link was sent.
    Q_PROPERTY(QString sentTo READ sentTo NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit PasswordResetRequest(QObject *parent = nullptr);
    // Uses `auth` instead of the container's session (for tests).
    PasswordResetRequest(AuthNotifier &auth, QObject *parent = nullptr);

    Q_INVOKABLE void submit(const QString &email);
    QCoro::Task<> send(QString email);

    bool sending() const { return m_sending; }
    bool sent() const { return m_sent; }
    QString sentTo() const { return m_sentTo; }
    QString emailError() const { return m_emailError; }
    QString errorText() const { return m_errorText; }

signals:
    void changed();

private:
    AuthNotifier *auth() const;

    QPointer<AuthNotifier> m_auth;
    bool m_sending = false;
    bool m_sent = false;
    QString m_sentTo;
    QString m_emailError;
    QString m_errorText;
};

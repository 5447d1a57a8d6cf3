/*
 * Keeps one sign-in state and moves it between loading, data and error. Restore and sign-in both
 * fetch a user, join that user's topic, connect the socket and only then publish the signed-in
 * state; sign-out undoes this and clears the tokens. These operations are coroutines, so before
 * they touch the state after an await they check that the object still exists and, where they
 * replace the whole state, that no newer operation has begun. Events on the user's topic change
 * the current user inside the existing state. The password reset request keeps its own flags.
 */
#include "features/auth/domain/auth_provider.h"

#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/request_error.h"
#include "core/network/session_expiry.h"
#include "core/state/app_container.h"
#include "core/storage/token_storage.h"
#include "features/auth/domain/auth_validation.h"
#include "shared/models/json_format_error.h"
#include "shared/models/record_support.h"

#include <QDebug>

#include <QJsonObject>
#include <QTimer>
#include <QtDebug>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kPresenceUpdate = u"presence_update"_s;

// A missing key reads as an undefined value, which is not a string, so it throws just like a wrong
// type or an empty text.
QString requiredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString() || value.toString().isEmpty())
        throw JsonFormatError(u"sign-in answer"_s, key, u"is not a non-empty text"_s);
    return value.toString();
}

User userFrom(const QJsonValue &value)
{
    // toObject() turns anything else into an empty object, so without this check a null would be
    // parsed as a user without fields.
    if (!value.isObject())
        throw JsonFormatError(u"User"_s, QString(), u"is not a JSON object"_s);
    return User::fromJson(value.toObject());
}

// A status index of the presence payload: an integer from 0 to 3, anything else is none.
std::optional<UserStatus> statusFrom(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // JSON has only doubles: 2.0 equals its floor and goes on as index 2, while 2.5 is refused
    // rather than rounded.
    const double number = value.toDouble();
    if (number != std::floor(number))
        return std::nullopt;
    return userStatusFromIndex(qint64(number));
}

} // namespace

QString AuthState::toString() const
{
    return TextForm("AuthState").field("isLoggedIn", isLoggedIn).field("currentUser", currentUser).done();
}

QVariant AuthState::currentUserOrNull() const
{
    return RecordQml::of(currentUser);
}

QString authFailureText(const std::exception_ptr &error, const QString &fallback)
{
    if (const auto message = apiServerMessage(error))
        return *message;
    return friendlyApiError(error, fallback);
}

// The four services are held by reference and must outlive this object; even the destructor still
// calls the realtime manager.
AuthNotifier::AuthNotifier(ApiClient &api, TokenStorage &tokens, RealtimeManager &realtime,
                           SessionExpiredNotifier &sessionExpired, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_tokens(tokens)
    , m_realtime(realtime)
    , m_sessionExpired(sessionExpired)
{
    // Renewal failed somewhere: once the event that raised the flag has finished, lower it and
    // restore again, which finds the tokens gone and signs out.
    QObject::connect(&m_sessionExpired, &SessionExpiredNotifier::expiredChanged, this, [this] {
        if (!m_sessionExpired.expired())
            return;
        // With this object as context, the delayed call is dropped if the notifier is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            m_sessionExpired.reset();
            _invalidate();
        });
    });
}

AuthNotifier::~AuthNotifier()
{
    _stopListening();
}

void AuthNotifier::start()
{
    // The task runs at once up to its first suspension, so the loading state is already published
    // when this returns.
    QCoro::connect(build(), this, [] {});
}

QCoro::Task<> AuthNotifier::build()
{
    QPointer<AuthNotifier> self(this);
    // If this restore takes 1 and a login started meanwhile takes 2, the restore finds 1 != 2
    // after its next await and leaves the state to the login.
    const quint64 generation = ++m_generation;
    setLoading();
    // The pointer is tested first, because reading m_generation needs a living object.
    auto current = [&] { return self && generation == m_generation; };

    const bool hasTokens = co_await m_tokens.hasTokens();
    if (!current())
        co_return;
    if (!hasTokens) {
        setData(AuthState::signedOut());
        co_return;
    }

    bool unreachable = false;
    QString failure;
    std::optional<User> user;
    try {
        const ApiResponse response = co_await m_api.get(u"/users/me"_s);
        user = userFrom(response.data);
    } catch (const RequestError &error) {
        // Only a 401 means the session was refused. Another request failure, such as a 500, counts
        // as unreachable and keeps the tokens.
        unreachable = error.statusCode() != 401;
        failure = error.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!current())
        co_return;

    if (user) {
        // Topic and connection come before setData, whose signals may run handlers at once; those
        // then find both already requested.
        _listenForPresence(user->id);
        m_realtime.connect();
        setData(AuthState::signedIn(user));
        co_return;
    }
    if (unreachable) {
        // Offline: stay in the application; the socket keeps trying until the backend is back.
        qInfo().noquote() << "[Auth] signed in without the user:" << failure;
        m_realtime.connect();
        // Without a user there is no id to build a topic from, so no presence is listened to in
        // this state.
        setData(AuthState::signedIn(std::nullopt));
        co_return;
    }
    qInfo().noquote() << "[Auth] the stored session is not usable:" << failure;
    // Refused, or an answer that is not a user: the stored session is of no use.
    try {
        // A failure here is only logged; the state still ends as signed out.
        co_await m_tokens.clearTokens();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Auth] could not clear the tokens:" << error.what();
    }
    if (!current())
        co_return;
    setData(AuthState::signedOut());
}

QCoro::Task<> AuthNotifier::login(QString email, QString password)
{
    return signIn(u"/auth/login"_s, QJsonObject{{u"email"_s, email}, {u"password"_s, password}}, kSignInFallback);
}

QCoro::Task<> AuthNotifier::registerAccount(QString email, QString password, QString username)
{
    return signIn(u"/auth/register"_s,
                  QJsonObject{{u"email"_s, email}, {u"username"_s, username}, {u"password"_s, password}},
                  kRegisterFallback);
}

// The arguments are taken by value, as the coroutine outlives the call and references to the
// caller's strings could dangle after the first await.
QCoro::Task<> AuthNotifier::signIn(QString path, QJsonObject body, QString fallback)
{
    QPointer<AuthNotifier> self(this);
    const quint64 generation = ++m_generation;
    // This drops the previous value too, so a failed attempt ends in the error state with nobody
    // signed in.
    setLoading();
    std::optional<User> user;
    CaughtError failure;
    try {
        const ApiResponse response = co_await m_api.post(path, body);
        const QJsonObject answer = response.data.toObject();
        const QString access = requiredText(answer, u"access_token"_s);
        const QString refresh = requiredText(answer, u"refresh_token"_s);
        // The user is read before the tokens are kept, so that a failed sign-in never leaves a
        // session behind that the next start would restore.
        const User signedInUser = userFrom(answer.value(u"user"_s));
        co_await m_tokens.saveTokens(access, refresh);
        // Set last, as the mark of success: if an answer field is bad or saving the tokens throws,
        // the user stays empty and the attempt becomes an error.
        user = signedInUser;
    } catch (...) {
        // Kept for use after the handler, so that the check for a newer operation comes before any
        // error is published.
        failure = CaughtError::current();
    }
    if (!self || generation != m_generation)
        co_return;
    if (!user) {
        setError(failure, authFailureText(failure.exception(), fallback));
        co_return;
    }
    _listenForPresence(user->id);
    m_realtime.connect();
    setData(AuthState::signedIn(user));
}

// No loading state is set, so the old value stays visible until the sign-out is done.
QCoro::Task<> AuthNotifier::logout()
{
    QPointer<AuthNotifier> self(this);
    const quint64 generation = ++m_generation;
    try {
        // Sent before the tokens are cleared, while the session is still stored.
        co_await m_api.post(u"/auth/logout"_s);
    } catch (const std::exception &error) {
        // Signing out is local first; the backend ends the session by itself when it expires.
        qInfo().noquote() << "[Auth] the backend did not take the sign-out:" << error.what();
    }
    if (!self)
        co_return;
    m_realtime.disconnect();
    _stopListening();
    try {
        co_await m_tokens.clearTokens();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Auth] could not clear the tokens:" << error.what();
    }
    if (!self || generation != m_generation)
        co_return;
    setData(AuthState::signedOut());
}

// Takes no generation, since it swaps only the user and cancels no other operation. An answer that
// arrives during loading or in the error state is dropped.
QCoro::Task<> AuthNotifier::refreshUser()
{
    QPointer<AuthNotifier> self(this);
    const ApiResponse response = co_await m_api.get(u"/users/me"_s);
    const User user = userFrom(response.data);
    if (!self || !m_value || m_status != Status::Data)
        co_return;
    setData(AuthState{m_value->isLoggedIn, user});
}

QCoro::Task<> AuthNotifier::forgotPassword(QString email)
{
    // Built outside the awaited expression: GCC 12 cannot keep literals alive across it.
    const QJsonObject body{{QStringLiteral("email"), email}};
    co_await m_api.post(QStringLiteral("/auth/forgot-password"), body);
}

void AuthNotifier::setStatusLocally(UserStatus status)
{
    if (m_status != Status::Data || !m_value || !m_value->currentUser)
        return;
    // Goes through setData with a changed copy so that views are notified; signedIn is not
    // emitted, as the state was signed in before.
    setData(AuthState{m_value->isLoggedIn, m_value->currentUser->with(&User::status, status)});
}

void AuthNotifier::_onPresenceEvent(const RealtimeFrame &frame)
{
    if (frame.event == u"user_updated"_s) {
        _onOwnProfileEvent(frame.payload);
        return;
    }
    if (frame.event != kPresenceUpdate)
        return;
    const QJsonObject &payload = frame.payload;
    const QJsonValue userId = payload.value(u"user_id"_s);
    const std::optional<User> own = currentUser();
    // The topic is the user's own, so an event without a textual user_id is accepted; only one
    // that names somebody else is dropped.
    if (userId.isString() && own && userId.toString() != own->id)
        return;
    // A manual_status that is present wins even when it is no valid index: the event then changes
    // nothing instead of falling back to status.
    const QJsonValue raw = payload.contains(u"manual_status"_s) ? payload.value(u"manual_status"_s)
                                                               : payload.value(u"status"_s);
    if (const auto status = statusFrom(raw))
        setStatusLocally(*status);
}

void AuthNotifier::_onOwnProfileEvent(const QJsonObject &payload)
{
    // Another device (or the settings window) changed the profile: take the record as sent, but
    // keep the status this client knows, which presence events own.
    const std::optional<User> own = currentUser();
    // A known own user implies that m_value holds a state, which the dereference below relies on.
    if (!own || m_status != Status::Data)
        return;
    try {
        const User user = userFrom(payload.value(u"user"_s));
        if (user.id != own->id)
            return;
        setData(AuthState{m_value->isLoggedIn, user.with(&User::status, own->status)});
    } catch (const std::exception &error) {
        qDebug().noquote() << u"[Auth] ignored a user_updated event: %1"_s.arg(QString::fromUtf8(error.what()));
    }
}

void AuthNotifier::submitLogin(const QString &email, const QString &password)
{
    QCoro::connect(login(email, password), this, [] {});
}

void AuthNotifier::submitRegister(const QString &email, const QString &password, const QString &username)
{
    QCoro::connect(registerAccount(email, password, username), this, [] {});
}

void AuthNotifier::submitLogout()
{
    QCoro::connect(logout(), this, [] {});
}

// Id 42 gives the topic "user:42". Asking for the topic already joined does nothing, so a repeated
// sign-in of the same user does not subscribe twice.
void AuthNotifier::_listenForPresence(const QString &userId)
{
    const QString topic = u"user:"_s + userId;
    if (topic == m_presenceTopic)
        return;
    // Must run before m_presenceTopic is overwritten, because it reads the old name to leave that
    // topic.
    _stopListening();
    m_presenceTopic = topic;
    m_realtime.joinTopic(topic);
    m_unsubscribePresence = m_realtime.subscribe(topic, [this](const RealtimeFrame &frame) { _onPresenceEvent(frame); });
}

void AuthNotifier::_stopListening()
{
    // Both members are emptied as they are used, so a second call finds nothing to undo.
    if (m_unsubscribePresence)
        std::exchange(m_unsubscribePresence, nullptr)();
    if (!m_presenceTopic.isEmpty())
        m_realtime.leaveTopic(std::exchange(m_presenceTopic, QString()));
}

void AuthNotifier::_invalidate()
{
    // Recomputed from scratch: what the old value listened to goes with it, and so does a socket
    // that was opened for a session that has now ended, so that the next sign-in opens its own.
    _stopListening();
    m_realtime.disconnect();
    start();
}

void AuthNotifier::setLoading()
{
    // Read before the value is replaced, as publish needs the old answer to detect the change.
    const bool wasSignedIn = isLoggedIn();
    m_status = Status::Loading;
    m_value.reset();
    m_error = {};
    m_errorMessage.clear();
    publish(wasSignedIn);
}

void AuthNotifier::setData(AuthState state)
{
    const bool wasSignedIn = isLoggedIn();
    m_status = Status::Data;
    m_value = std::move(state);
    m_error = {};
    m_errorMessage.clear();
    publish(wasSignedIn);
}

void AuthNotifier::setError(CaughtError error, QString message)
{
    const bool wasSignedIn = isLoggedIn();
    m_status = Status::Error;
    m_value.reset();
    m_error = std::move(error);
    m_errorMessage = std::move(message);
    publish(wasSignedIn);
}

// Signing in again from a signed-in state still emits signedIn, because setLoading came between
// and cleared the value. A replaced user or status goes from signed in to signed in and emits only
// stateChanged.
void AuthNotifier::publish(bool wasSignedIn)
{
    emit stateChanged();
    if (!wasSignedIn && isLoggedIn())
        emit signedIn();
}

QVariant AuthNotifier::currentUserOrNull() const
{
    return RecordQml::of(currentUser());
}

PasswordResetRequest::PasswordResetRequest(QObject *parent)
    : QObject(parent)
{
}

PasswordResetRequest::PasswordResetRequest(AuthNotifier &auth, QObject *parent)
    : QObject(parent)
    , m_auth(&auth)
{
}

AuthNotifier *PasswordResetRequest::auth() const
{
    // Looked up on each call; an empty pointer, also one whose notifier was destroyed, leads to
    // the container's session.
    return m_auth ? m_auth.data() : AppContainer::instance().auth();
}

void PasswordResetRequest::submit(const QString &email)
{
    QCoro::connect(send(email), this, [] {});
}

QCoro::Task<> PasswordResetRequest::send(QString email)
{
    // A second submit during a running request is ignored before it can change any field.
    if (m_sending)
        co_return;
    m_emailError = AuthValidation::resetEmail(email);
    if (!m_emailError.isEmpty()) {
        emit changed();
        co_return;
    }
    m_errorText.clear();
    m_sending = true;
    emit changed();
    QPointer<PasswordResetRequest> self(this);
    bool ok = false;
    try {
        co_await auth()->forgotPassword(email.trimmed());
        ok = true;
    } catch (const std::exception &error) {
        qInfo().noquote() << "[Auth] reset link request failed:" << error.what();
    }
    // The screen may have closed meanwhile; then there is nothing left to tell.
    if (!self)
        co_return;
    if (ok) {
        m_sent = true;
        m_sentTo = email;
    } else {
        m_errorText = u"Something went wrong"_s;
    }
    m_sending = false;
    emit changed();
}

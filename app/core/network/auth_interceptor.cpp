/*
 * Adds the access token to outgoing requests and turns a 401 into a token renewal. onError() and
 * renewAccess() both go through _refreshTokenSingleFlight(), which starts _doRefresh() only when
 * no renewal is pending and otherwise waits for the running one. _doRefresh() either stores a new
 * token pair or ends the session, except after failures that may pass, which leave the tokens
 * alone. Methods that use members after a wait hold a QPointer to this object, because it can be
 * destroyed meanwhile.
 */
#include "core/network/auth_interceptor.h"

#include "core/state/shared_flight.h"
#include "core/storage/token_storage.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtDebug>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
const QString kRefreshPath = u"/auth/refresh"_s;

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}
} // namespace

AuthInterceptor::AuthInterceptor(ApiClient &client, TokenStorage &tokens, std::function<void()> onSessionExpired,
                                 QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_tokens(tokens)
    , m_onSessionExpired(std::move(onSessionExpired))
    , m_bare(new QNetworkAccessManager(this))
{
}

void AuthInterceptor::abortRenewal()
{
    retireManager(m_bare);
}

QCoro::Task<ApiRequest> AuthInterceptor::onRequest(ApiRequest request)
{
    const std::optional<QString> token = co_await m_tokens.getAccessToken();
    // Without a stored token the request leaves with no Authorization header, and onError() later
    // reads that absence as no session to renew.
    if (token)
        request.http.setHeader("Authorization", bearer(*token));
    co_return request;
}

QCoro::Task<ApiResponse> AuthInterceptor::onError(RequestError error, ApiRequest request,
                                                  QPointer<CancelToken> cancel)
{
    // Without the isRepeat test, a backend that keeps answering 401 would cause renewals and
    // repeats without end.
    if (error.statusCode() != 401 || request.path.contains(kRefreshPath) || request.isRepeat)
        throw error;
    // A call that carried no token had no session to renew: a 401 there is the backend refusing
    // what was asked (a wrong password at sign-in), not a session that expired.
    if (request.http.header("Authorization").isEmpty())
        throw error;

    QPointer<AuthInterceptor> guard(this);
    const bool renewed = co_await _refreshTokenSingleFlight();
    // The caller gets its original 401, not the reason the renewal failed.
    if (!guard || !renewed)
        throw error;
    const std::optional<QString> token = co_await m_tokens.getAccessToken();
    if (!guard)
        throw error;
    if (token)
        request.http.setHeader("Authorization", bearer(*token));
    request.isRepeat = true;
    // The repeat takes the full path through send(), onRequest() included. If it gets a 401 as
    // well, isRepeat makes onError() throw it.
    co_return co_await m_client.send(std::move(request), cancel);
}

QCoro::Task<bool> AuthInterceptor::renewAccess(QString refusedToken)
{
    QPointer<AuthInterceptor> guard(this);
    const std::optional<QString> current = co_await m_tokens.getAccessToken();
    if (!guard || !current)
        co_return false;
    // If the socket was refused with token A and a REST call has stored B since, the caller only
    // needs to read B; no renewal is sent.
    if (*current != refusedToken)
        co_return true;
    const bool renewed = co_await _refreshTokenSingleFlight();
    co_return guard && renewed;
}

QCoro::Task<bool> AuthInterceptor::_refreshTokenSingleFlight()
{
    // There is no wait between reading m_pending and setting it, so calls on the same thread
    // cannot both start a renewal. Three calls failing with 401 together lead to one refresh
    // request.
    SharedFlight *flight = m_pending;
    if (!flight) {
        flight = new SharedFlight(this);
        m_pending = flight;
        // With this object as context, the callback is dropped if the interceptor is destroyed
        // first.
        QCoro::connect(_doRefresh(), this, [this, flight](bool ok) {
            // Cleared before finish(), so that a caller woken by it who needs another renewal
            // starts a new flight instead of joining the finished one.
            if (m_pending == flight)
                m_pending = nullptr;
            flight->finish(ok);
            // Deletion waits for the event loop, since waiters may still be returning from wait()
            // on this object.
            flight->deleteLater();
        });
    }
    const bool ok = co_await flight->wait();
    co_return ok;
}

QCoro::Task<bool> AuthInterceptor::_doRefresh()
{
    QPointer<AuthInterceptor> guard(this);
    const std::optional<QString> refreshToken = co_await m_tokens.getRefreshToken();
    if (!guard)
        co_return false;
    if (!refreshToken) {
        // With nothing to renew from, the session ends without asking the backend.
        co_await _endSession();
        co_return false;
    }

    HttpRequest request;
    request.method = "POST";
    request.url = m_client.urlFor(kRefreshPath);
    request.setHeader("Content-Type", "application/json");
    request.body = encodeJsonBody(QJsonObject{{u"refresh_token"_s, *refreshToken}});
    const ApiClient::Options &options = m_client.options();

    std::optional<HttpResponse> response;
    // Only a RequestError with a status outside 400 to 499 sets this: a 503 keeps the session, a
    // 401 ends it. Other exceptions, an answer lacking a token and a failed save leave it false,
    // so they end the session too.
    bool keepSession = false;
    try {
        response = co_await sendHttp(*m_bare, request, {options.refreshConnectTimeout, options.refreshReceiveTimeout});
    } catch (const RequestError &error) {
        // Refused (4xx): the refresh token is dead. Anything else may pass: try again later.
        keepSession = !(error.statusCode() >= 400 && error.statusCode() <= 499);
        qInfo().noquote() << "[Api] token renewal failed:" << error.description();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Api] token renewal failed:" << error.what();
    }
    if (!guard)
        co_return false;

    if (response) {
        // A body that is not an object becomes an empty one here, so both lookups fail the string
        // test below.
        const QJsonObject answer = response->data.toObject();
        const QJsonValue access = answer.value(u"access_token"_s);
        const QJsonValue refresh = answer.value(u"refresh_token"_s);
        // Both tokens are required before anything is saved, because saveTokens() takes them as a
        // pair.
        if (access.isString() && refresh.isString() && !access.toString().isEmpty()
            && !refresh.toString().isEmpty()) {
            // The outcome is noted rather than returned at once, so that the guard is tested after
            // the wait whether the save worked or threw.
            bool saved = false;
            try {
                co_await m_tokens.saveTokens(access.toString(), refresh.toString());
                saved = true;
            } catch (const std::exception &error) {
                qWarning().noquote() << "[Api] the renewed tokens could not be stored:" << error.what();
            }
            if (!guard)
                co_return false;
            if (saved)
                co_return true;
        } else {
            qWarning().noquote() << "[Api] the renewal answer lacks a token";
        }
    }
    if (keepSession)
        co_return false;
    co_await _endSession();
    co_return false;
}

QCoro::Task<> AuthInterceptor::_endSession()
{
    QPointer<AuthInterceptor> guard(this);
    try {
        co_await m_tokens.clearTokens();
    } catch (const std::exception &error) {
        // The tokens are gone from memory already; a credential store that failed to forget them
        // changes nothing for this run.
        qWarning().noquote() << "[Api] clearing the tokens failed:" << error.what();
    }
    // The callback runs after the clearing and before the waiting calls learn that the renewal
    // failed. An empty std::function would throw when called, hence the second test.
    if (guard && m_onSessionExpired) {
        qInfo().noquote() << "[Api] the session could not be renewed and has ended";
        m_onSessionExpired();
    }
}

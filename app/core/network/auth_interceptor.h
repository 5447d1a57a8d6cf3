#pragma once

#include "core/network/api_client.h"
#include "core/network/request_error.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>

class QNetworkAccessManager;
class SharedFlight;
class TokenStorage;

// Puts the bearer token on every call and repairs a 401 of a call that carried one: one renewal of
// the tokens shared by every call that fails meanwhile, then one repeat of each failed call. A
// renewal the backend refuses ends the session. `renewAccess` offers the same shared renewal to
// callers outside the REST client (the realtime socket, whose connect was refused).
class AuthInterceptor : public QObject {
    Q_OBJECT
public:
    AuthInterceptor(ApiClient &client, TokenStorage &tokens, std::function<void()> onSessionExpired,
                    QObject *parent = nullptr);

    // The token is read afresh for every call, so a call made after a renewal carries the new one.
    QCoro::Task<ApiRequest> onRequest(ApiRequest request);
    // Either the caller's result (from the repeat after a renewal) or the failure, thrown.
    QCoro::Task<ApiResponse> onError(RequestError error, ApiRequest request, QPointer<CancelToken> cancel);

    // Renews the tokens for a caller whose `refusedToken` the backend turned away, sharing the one
    // renewal with failing calls. True when a newer access token is stored (also when someone else
    // renewed it meanwhile); false when the renewal failed, which ends the session when the
    // backend refused the refresh token.
    QCoro::Task<bool> renewAccess(QString refusedToken);

    // Aborts a running renewal and retires the bare client; only for the owning client's tear-down.
    void abortRenewal();

private:
    QCoro::Task<bool> _refreshTokenSingleFlight();
    QCoro::Task<bool> _doRefresh();
    QCoro::Task<> _endSession();

    ApiClient &m_client;
    TokenStorage &m_tokens;
    std::function<void()> m_onSessionExpired;
    // Bare: no interceptor, so the renewal never carries a bearer token nor renews itself.
    QNetworkAccessManager *m_bare;
    QPointer<SharedFlight> m_pending;
};

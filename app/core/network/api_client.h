#pragma once

#include "core/network/http_transport.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class TokenStorage;
class AuthInterceptor;

// What a successful call yields: its status (200-299) and the decoded body.
struct ApiResponse {
    int statusCode = 0;
    QJsonValue data;
};

// One call on its way through the client. `path` is relative to the REST base ("/servers").
struct ApiRequest {
    HttpRequest http;
    QString path;
    // Set on the one repeat after a renewal, which is never renewed again.
    bool isRepeat = false;
};

// The one object through which the client calls the backend's REST interface. It attaches the
// signed-in user's access token to every call and, when the backend answers 401, renews the
// tokens once and repeats the call (see AuthInterceptor). Every call fails with a RequestError.
class ApiClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The REST base, for example "https://chat.example.com/api".
        QUrl baseUrl;
        std::chrono::milliseconds connectTimeout{10'000};
        std::chrono::milliseconds receiveTimeout{30'000};
        std::chrono::milliseconds refreshConnectTimeout{5'000};
        std::chrono::milliseconds refreshReceiveTimeout{5'000};
    };

    ApiClient(Options options, TokenStorage &tokens, std::function<void()> onSessionExpired,
              QObject *parent = nullptr);
    // Pending calls fail as cancelled.
    ~ApiClient() override;

    QCoro::Task<ApiResponse> get(QString path, QVariantMap queryParameters = {}, QPointer<CancelToken> cancel = {});
    // `data` is sent as JSON; undefined sends no body.
    QCoro::Task<ApiResponse> post(QString path, QJsonValue data = QJsonValue::Undefined,
                                  QPointer<CancelToken> cancel = {});
    QCoro::Task<ApiResponse> patch(QString path, QJsonValue data = QJsonValue::Undefined,
                                   QPointer<CancelToken> cancel = {});
    QCoro::Task<ApiResponse> put(QString path, QJsonValue data = QJsonValue::Undefined,
                                 QPointer<CancelToken> cancel = {});
    QCoro::Task<ApiResponse> deleteResource(QString path, QPointer<CancelToken> cancel = {});

    // The renewal of a 401, for a caller outside the REST calls whose token was refused (the
    // realtime socket); see AuthInterceptor::renewAccess.
    QCoro::Task<bool> renewAccess(QString refusedToken);

    const Options &options() const { return m_options; }
    TokenStorage &tokenStorage() const { return m_tokens; }
    // The address of a path under the REST base.
    QUrl urlFor(const QString &path, const QVariantMap &queryParameters = {}) const;

private:
    friend class AuthInterceptor;
    ApiRequest makeRequest(QByteArray method, const QString &path, const QVariantMap &query,
                           const QJsonValue &data) const;
    QCoro::Task<ApiResponse> send(ApiRequest request, QPointer<CancelToken> cancel);
    bool alive() const { return !m_disposed; }

    Options m_options;
    TokenStorage &m_tokens;
    QNetworkAccessManager *m_nam;
    AuthInterceptor *m_interceptor;
    bool m_disposed = false;
};

// Serialises a JSON value of any kind as a request body.
QByteArray encodeJsonBody(const QJsonValue &data);

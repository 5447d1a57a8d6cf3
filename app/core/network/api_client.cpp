/*
 * Runs REST calls as coroutines. Each verb method builds an ApiRequest with makeRequest() and
 * gives it to send(), which lets the interceptor add the token, awaits the transport and returns
 * the response. A RequestError goes to the interceptor's onError(), which either throws it on or
 * renews the tokens and enters send() once more. The client can be destroyed during a wait, so
 * send() checks that it is still alive before touching members again.
 */
#include "core/network/api_client.h"

#include "core/network/auth_interceptor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <optional>

using namespace Qt::StringLiterals;

QByteArray encodeJsonBody(const QJsonValue &data)
{
    if (data.isObject())
        return QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact);
    if (data.isArray())
        return QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact);
    // A lone value: serialise it inside a list and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only objects and arrays, hence the wrapping: true becomes [true], 6
    // bytes, and the middle 4 are the body.
    return wrapped.mid(1, wrapped.size() - 2);
}

ApiClient::ApiClient(Options options, TokenStorage &tokens, std::function<void()> onSessionExpired, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_tokens(tokens)
    , m_nam(new QNetworkAccessManager(this))
    , m_interceptor(new AuthInterceptor(*this, tokens, std::move(onSessionExpired), this))
{
}

ApiClient::~ApiClient()
{
    // Waiting calls are woken with a cancellation now, while everything they touch still exists;
    // they see the flag and go no further.
    m_disposed = true;
    // The flag must be set before these aborts: a QPointer to this client is cleared only later,
    // in the QObject destructor, so a call woken here would still find its guard valid.
    m_interceptor->abortRenewal();
    retireManager(m_nam);
}

QCoro::Task<bool> ApiClient::renewAccess(QString refusedToken)
{
    return m_interceptor->renewAccess(std::move(refusedToken));
}

QUrl ApiClient::urlFor(const QString &path, const QVariantMap &queryParameters) const
{
    QUrl url = m_options.baseUrl;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    if (!queryParameters.isEmpty()) {
        // Encoded here rather than by QUrlQuery, which leaves '+' alone and servers read it as a space.
        QStringList pairs;
        for (auto it = queryParameters.cbegin(); it != queryParameters.cend(); ++it) {
            const QByteArray key = QUrl::toPercentEncoding(it.key());
            const QVariant &value = it.value();
            // A list repeats its key: "id" with 1 and 2 becomes id=1&id=2. An empty list adds no
            // pair.
            const QStringList values = value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList
                                           ? value.toStringList()
                                           : QStringList{value.toString()};
            for (const QString &v : values)
                pairs << QString::fromLatin1(key + '=' + QUrl::toPercentEncoding(v));
        }
        // The pairs are already percent-encoded ("a+b" is "a%2Bb" by now), and strict mode takes
        // them as they stand.
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    return url;
}

ApiRequest ApiClient::makeRequest(QByteArray method, const QString &path, const QVariantMap &query,
                                  const QJsonValue &data) const
{
    ApiRequest request;
    request.path = path;
    request.http.method = std::move(method);
    request.http.url = urlFor(path, query);
    request.http.setHeader("Content-Type", "application/json");
    // Undefined means no body, which is not the same as JSON null: that is sent as the text null.
    if (!data.isUndefined())
        request.http.body = encodeJsonBody(data);
    return request;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QVariantMap queryParameters, QPointer<CancelToken> cancel)
{
    return send(makeRequest("GET", path, queryParameters, QJsonValue::Undefined), cancel);
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, QJsonValue data, QPointer<CancelToken> cancel)
{
    return send(makeRequest("POST", path, {}, data), cancel);
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, QJsonValue data, QPointer<CancelToken> cancel)
{
    return send(makeRequest("PATCH", path, {}, data), cancel);
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, QJsonValue data, QPointer<CancelToken> cancel)
{
    return send(makeRequest("PUT", path, {}, data), cancel);
}

QCoro::Task<ApiResponse> ApiClient::deleteResource(QString path, QPointer<CancelToken> cancel)
{
    return send(makeRequest("DELETE", path, {}, QJsonValue::Undefined), cancel);
}

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request, QPointer<CancelToken> cancel)
{
    QPointer<ApiClient> guard(this);
    // Copied because the request is moved away below. The gone lambda uses only these locals, so
    // it still works after the client has been destroyed.
    const QByteArray method = request.http.method;
    const QString path = request.path;
    auto gone = [&] { return RequestError(RequestErrorKind::Cancelled, method, path); };

    request = co_await m_interceptor->onRequest(std::move(request));
    // The guard is null once the client is destroyed; alive() is false while its destructor is
    // still running.
    if (!guard || !guard->alive())
        throw gone();

    // C++ does not allow co_await inside a catch handler, so the error is carried out of it and
    // handled below. Exceptions of other types skip the interceptor and go straight to the caller.
    std::optional<RequestError> failure;
    try {
        const HttpResponse response = co_await sendHttp(*m_nam, request.http,
                                                        {m_options.connectTimeout, m_options.receiveTimeout}, cancel);
        co_return ApiResponse{response.statusCode, response.data};
    } catch (const RequestError &error) {
        failure = error;
    }
    if (!guard || !guard->alive())
        throw gone();
    // The repeat that onError() may make passes through this method again, with isRepeat set.
    co_return co_await m_interceptor->onError(*failure, std::move(request), cancel);
}

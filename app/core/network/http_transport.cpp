/*
 * Runs one HTTP request as a coroutine and turns its end into a decoded response or a typed
 * RequestError. sendHttp() starts the reply, puts two timers and an optional cancel token on it,
 * and suspends until it finishes. The first of these to fire notes its reason and aborts the
 * reply; that note is read before Qt's own error code. Bodies are decoded alike for accepted and
 * refused requests.
 */
#include "core/network/http_transport.h"

#include "core/state/next_emission.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

void CancelToken::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal goes out, so a slot that asks isCancelled() already sees true.
    m_cancelled = true;
    emit cancelled();
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Dropping every spelling of the name first keeps one entry per header: setting "accept"
    // replaces "Accept".
    removeHeader(name);
    headers.append({name, value});
}

void HttpRequest::removeHeader(const QByteArray &name)
{
    headers.removeIf([&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // A missing header and one with an empty value look the same to the caller.
    return {};
}

void retireManager(QNetworkAccessManager *nam)
{
    // abort() makes a reply emit finished(), which can run other code, so the loop works on a list
    // taken beforehand.
    const auto replies = nam->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies)
        reply->abort();
    // Without a parent, the manager is not destroyed along with its owner before the deferred
    // deletion runs.
    nam->setParent(nullptr);
    nam->deleteLater();
}

QJsonValue decodeBody(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // Wrapped in a list so that a bare string or number decodes too.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    // The size check catches text that only the wrapping made valid: 5 becomes [5] and yields 5,
    // but 1,2 becomes [1,2] and is returned as text.
    if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1)
        return doc.array().at(0);
    return QString::fromUtf8(body);
}

namespace {

// Qt forbids deleting a reply directly in a slot on its finished() signal, so its release is
// deferred to the event loop.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

QNetworkReply *startReply(QNetworkAccessManager &nam, const QNetworkRequest &request, const QByteArray &method,
                          const QByteArray &body)
{
    if (method == "GET")
        return nam.get(request);
    if (method == "DELETE")
        return nam.deleteResource(request);
    if (method == "POST")
        return nam.post(request, body);
    if (method == "PUT")
        return nam.put(request, body);
    // Other methods, such as PATCH, keep their body; the GET and DELETE branches ignore it.
    return nam.sendCustomRequest(request, method, body);
}

RequestErrorKind kindOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return RequestErrorKind::BadCertificate;
    // Aborts made by sendHttp() itself are sorted out through Stop; this case covers those from
    // elsewhere, such as retireManager().
    case QNetworkReply::OperationCanceledError:
        return RequestErrorKind::Cancelled;
    case QNetworkReply::TimeoutError:
        return RequestErrorKind::ConnectionTimeout;
    default:
        break;
    }
    // Qt numbers the transport and proxy failures below 200; above are protocol and content errors.
    if (error > 0 && error < 200)
        return RequestErrorKind::ConnectionError;
    return RequestErrorKind::Unknown;
}

// Why sendHttp() aborted its own reply. Qt reports each such abort as the same cancellation, so
// the reason has to be kept separately.
enum class Stop { None, ConnectTimeout, ReceiveTimeout, Cancel };

} // namespace

QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager &nam, HttpRequest request, HttpTimeouts timeouts,
                                   QPointer<CancelToken> cancel,
                                   std::function<void(qint64, qint64)> onUploadProgress)
{
    const QByteArray method = request.method;
    // Only the path goes into errors: a query may carry a signature.
    const QString path = request.url.path();
    // A token emits cancelled() only once, so one cancelled before this call would never reach the
    // connection made below.
    if (cancel && cancel->isCancelled())
        throw RequestError(RequestErrorKind::Cancelled, method, path);

    QNetworkRequest netRequest(request.url);
    for (const auto &[name, value] : std::as_const(request.headers))
        netRequest.setRawHeader(name, value);
    // Declared before the context, so that on leaving, the connections are cut before the reply is
    // released.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(startReply(nam, netRequest, method, request.body));
    QNetworkReply *raw = reply.get();

    // Connections live on this context, which ends with the call, so no late signal reaches a
    // finished call's state.
    QObject context;
    Stop stop = Stop::None;
    auto abortFor = [&stop, raw](Stop why) {
        if (stop == Stop::None)
            stop = why;
        raw->abort();
    };
    QTimer connectTimer;
    QTimer receiveTimer;
    connectTimer.setSingleShot(true);
    receiveTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, &context, [&] { abortFor(Stop::ConnectTimeout); });
    QObject::connect(&receiveTimer, &QTimer::timeout, &context, [&] { abortFor(Stop::ReceiveTimeout); });
    // Qt's own transfer timeout cannot tell connecting from waiting and reports itself as a
    // cancellation, so the two limits are kept here.
    bool connected = false;
    auto markConnected = [&] {
        if (connected)
            return;
        connected = true;
        connectTimer.stop();
        if (timeouts.receive.count() > 0)
            receiveTimer.start(timeouts.receive);
    };
    auto markActivity = [&] {
        markConnected();
        // Restarts the wait at each sign of life: with a 30 s limit, two silences of 20 s pass.
        // With a limit of zero the timer was never started and must stay so, since starting it
        // with zero would fire almost at once.
        if (receiveTimer.isActive())
            receiveTimer.start(timeouts.receive);
    };
    QObject::connect(raw, &QNetworkReply::requestSent, &context, markActivity);
    QObject::connect(raw, &QNetworkReply::encrypted, &context, markConnected);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &context, markActivity);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &context, markActivity);
    QObject::connect(raw, &QNetworkReply::uploadProgress, &context, [&](qint64 sent, qint64 total) {
        // Bytes of the body leaving mean the connection stands; the body may take its time, and
        // the receive limit starts once it is out.
        if (sent > 0)
            connectTimer.stop();
        if (onUploadProgress)
            onUploadProgress(sent, total);
    });
    if (cancel)
        QObject::connect(cancel.data(), &CancelToken::cancelled, &context, [&] { abortFor(Stop::Cancel); });
    if (timeouts.connect.count() > 0)
        connectTimer.start(timeouts.connect);

    // The last argument covers a reply that has already finished and will not signal again. The
    // locals captured by reference above live in the coroutine frame, so they outlast the
    // suspension.
    co_await NextEmission{raw, &QNetworkReply::finished, raw->isFinished()};
    connectTimer.stop();
    receiveTimer.stop();

    switch (stop) {
    case Stop::ConnectTimeout:
        throw RequestError(RequestErrorKind::ConnectionTimeout, method, path);
    case Stop::ReceiveTimeout:
        throw RequestError(RequestErrorKind::ReceiveTimeout, method, path);
    case Stop::Cancel:
        throw RequestError(RequestErrorKind::Cancelled, method, path);
    case Stop::None:
        break;
    }

    const QNetworkReply::NetworkError error = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A transport failure wins over a status: the answer may have been cut off half-way.
    const bool transportFailure = error != QNetworkReply::NoError && error < 200;
    // A 404 arrives as Qt error 203 and still counts as an answer, while a 200 whose connection
    // broke off (error 2) is thrown as a ConnectionError.
    if (status.isValid() && !transportFailure) {
        const int code = status.toInt();
        QJsonValue data = decodeBody(raw->readAll());
        if (code >= 200 && code <= 299)
            co_return HttpResponse{code, std::move(data)};
        throw RequestError(RequestErrorKind::BadResponse, method, path, code, std::move(data));
    }
    throw RequestError(kindOfNetworkError(error), method, path);
}

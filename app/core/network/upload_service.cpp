/*
 * Uploads a file in one coroutine: it asks the backend for an upload address, checks the answer,
 * reads the whole file into memory and sends it with a PUT. Each step starts only after the one
 * before it succeeded, and a failure leaves the coroutine as an exception.
 */
#include "core/network/upload_service.h"

#include "core/network/api_client.h"
#include "core/network/http_transport.h"

#include <QFile>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

using namespace Qt::StringLiterals;

UploadService::UploadService(ApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(new QNetworkAccessManager(this))
{
}

UploadService::~UploadService()
{
    retireManager(m_storage);
}

QString UploadService::mimeTypeFor(const QString &fileName, const QString &fallback)
{
    // MatchExtension looks at the name alone, so the file need not exist. "photo.png" gives
    // "image/png"; a name that only matches the generic default type gives the fallback.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : fallback;
}

// The strings are taken by value because a coroutine keeps its parameters in its frame; references
// could dangle once it suspends.
QCoro::Task<UploadResult> UploadService::uploadFile(QString contentType, QString filePath, QString filename)
{
    // The service may be destroyed while the coroutine is suspended, so the guard is checked
    // before the work goes on.
    QPointer<UploadService> guard(this);
    const QJsonObject body{{u"filename"_s, filename}, {u"content_type"_s, contentType}};
    const ApiResponse presign = co_await m_api.post(u"/uploads/presign"_s, body);
    if (!guard)
        throw UploadError("the upload was abandoned");

    // An answer that is not a JSON object becomes an empty one here and fails the check for the
    // two addresses.
    const QJsonObject answer = presign.data.toObject();
    const QJsonValue uploadUrl = answer.value(u"upload_url"_s);
    const QJsonValue publicUrl = answer.value(u"public_url"_s);
    if (!uploadUrl.isString() || !publicUrl.isString())
        throw UploadError("the upload address answer lacks \"upload_url\" or \"public_url\"");
    const QUrl target(uploadUrl.toString(), QUrl::StrictMode);
    if (!target.isValid() || (target.scheme() != u"https" && target.scheme() != u"http"))
        throw UploadError("the upload address is not an http(s) address");

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw UploadError("cannot read " + filePath.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so without this check a truncated file
    // could be uploaded as if complete.
    if (file.error() != QFileDevice::NoError)
        throw UploadError("cannot read " + filePath.toStdString() + ": " + file.errorString().toStdString());
    file.close();

    HttpRequest put;
    put.method = "PUT";
    put.url = target;
    put.setHeader("Content-Type", contentType.toUtf8());
    put.setHeader("Content-Length", QByteArray::number(bytes.size()));
    put.body = bytes;
    // Named rather than written into the co_await expression: GCC 12 destroys temporaries of a
    // co_await expression twice when one of them holds a lambda.
    const std::function<void(qint64, qint64)> progress = [this, guard, filename](qint64 sent, qint64 total) {
        if (guard)
            emit uploadProgress(filename, sent, total);
    };
    const HttpTimeouts noLimits;
    // After this point only locals are used, so no second guard check is needed.
    co_await sendHttp(*m_storage, put, noLimits, QPointer<CancelToken>(), progress);
    co_return UploadResult{publicUrl.toString(), filename};
}

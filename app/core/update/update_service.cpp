/*
 * Reads a remote appcast, picks the entry for one operating system and streams an installer to
 * disk, as coroutines over one network manager. A check runs from _fetchAppcast() through the
 * parser to the version comparison and turns an exception into an empty result, while download()
 * lets it reach the caller. The two paths share only the manager, so download() needs no earlier
 * check, just an UpdateInfo whose address passes isAllowedUpdateUrl().
 */
#include "core/update/update_service.h"

#include "core/state/next_emission.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtDebug>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// A coroutine may resume from inside the reply's own finished signal, where deleting the sender
// directly is unsafe; deleteLater() waits for the event loop.
struct DeleteLater {
    void operator()(QObject *o) const { o->deleteLater(); }
};

QNetworkRequest plainRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // A redirect may move to another https host, never down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

std::runtime_error failure(const QString &what)
{
    return std::runtime_error(what.toStdString());
}
} // namespace

UpdateService::UpdateService(QUrl appcastUrl, QString os, QString running)
    : m_appcastUrl(std::move(appcastUrl))
    , m_os(std::move(os))
    , m_running(std::move(running))
    , m_nam(std::make_unique<QNetworkAccessManager>())
{
}

UpdateService::~UpdateService() = default;

QCoro::Task<QString> UpdateService::_fetchAppcast()
{
    if (!isAllowedUpdateUrl(m_appcastUrl))
        throw failure(u"refusing to read the appcast from %1"_s.arg(m_appcastUrl.toString()));
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_nam->get(plainRequest(m_appcastUrl)));
    QNetworkReply *raw = reply.get();
    // finished is emitted only once, so the reply's current state is handed over along with the
    // signal.
    co_await NextEmission{raw, &QNetworkReply::finished, raw->isFinished()};
    if (raw->error() != QNetworkReply::NoError)
        throw failure(raw->errorString());
    co_return QString::fromUtf8(raw->readAll());
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate()
{
    try {
        const QString body = co_await _fetchAppcast();
        if (body.isEmpty())
            co_return std::nullopt;
        // An entry with the same version as m_running, or an older one, ends the same way as no
        // entry.
        const auto info = parseEnclosure(body, m_os);
        if (!info || !UpdateInfo::isNewer(info->version, m_running))
            co_return std::nullopt;
        co_return info;
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Update] check failed:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<QString> UpdateService::download(UpdateInfo info, QString savePath, QPointer<CancelToken> cancel,
                                             std::function<void(qint64, qint64)> progress)
{
    const QUrl url(info.url);
    if (!isAllowedUpdateUrl(url))
        throw failure(u"refusing to download the update from %1"_s.arg(info.url));
    // The address and the token are tested before the file is opened, because Truncate would
    // already have emptied an existing file at savePath.
    if (cancel && cancel->isCancelled())
        throw failure(u"cancelled"_s);
    auto file = std::make_shared<QFile>(savePath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw failure(u"cannot write %1: %2"_s.arg(savePath, file->errorString()));

    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_nam->get(plainRequest(url)));
    QNetworkReply *raw = reply.get();
    // The connections end with this call: nothing late reaches a finished download.
    QObject context;
    // The lambdas below hold these flags by reference; they live in the coroutine frame, which
    // stays alive across the await.
    bool writeFailed = false;
    bool cancelled = false;
    QObject::connect(raw, &QNetworkReply::readyRead, &context, [&] {
        const QByteArray chunk = raw->readAll();
        if (file->write(chunk) != chunk.size()) {
            writeFailed = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, &context, [&](qint64 received, qint64 total) {
        if (progress)
            progress(received, total);
    });
    if (cancel)
        QObject::connect(cancel.data(), &CancelToken::cancelled, &context, [&] {
            cancelled = true;
            raw->abort();
        });

    co_await NextEmission{raw, &QNetworkReply::finished, raw->isFinished()};
    // Bytes that no readyRead delivered are still in the reply at the end. An aborted reply is
    // closed and must not be read.
    const QByteArray rest = raw->isOpen() ? raw->readAll() : QByteArray();
    if (!rest.isEmpty() && file->write(rest) != rest.size())
        writeFailed = true;
    file->close();
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString error;
    // Both flags come before the reply's error: abort() sets an error of its own, which would
    // otherwise hide the real cause.
    if (cancelled)
        error = u"cancelled"_s;
    else if (writeFailed)
        error = u"cannot write %1"_s.arg(savePath);
    else if (raw->error() != QNetworkReply::NoError)
        error = raw->errorString();
    else if (status < 200 || status > 299)
        error = u"HTTP %1"_s.arg(status);
    if (!error.isEmpty()) {
        file->remove();
        throw failure(error);
    }
    co_return savePath;
}

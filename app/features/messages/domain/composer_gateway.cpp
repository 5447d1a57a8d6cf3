/*
 * Forwards the composer's backend calls to the API client and the upload service, both held by
 * reference, so they must outlive the gateway.
 */
#include "features/messages/domain/composer_gateway.h"

#include "core/network/api_client.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {
QJsonObject agentBody(const QString &channelId, const QString &request)
{
    return {{u"channel_id"_s, channelId}, {u"prompt"_s, request}};
}
} // namespace

LiveComposerGateway::LiveComposerGateway(ApiClient &api, UploadService &uploads)
    : m_api(api)
    , m_uploads(uploads)
{
}

QCoro::Task<QJsonValue> LiveComposerGateway::post(QString path, QJsonValue body)
{
    co_return (co_await m_api.post(std::move(path), std::move(body))).data;
}

QCoro::Task<UploadResult> LiveComposerGateway::upload(QString contentType, QString filePath, QString fileName)
{
    // Not a coroutine itself: the upload service's result is handed straight back.
    return m_uploads.uploadFile(std::move(contentType), std::move(filePath), std::move(fileName));
}

QCoro::Task<> LiveComposerGateway::startAgent(QString channelId, QString request)
{
    const QJsonObject body = agentBody(channelId, request);
    // The reply is dropped; awaiting it still makes the task finish after the request does.
    co_await m_api.post(u"/agent/sessions"_s, body);
}

/*
 * Passes the message store's calls on to the REST client and the realtime manager, holding
 * references to both, so they must outlive it. The REST calls await the client's response and hand
 * back its data part; an exception thrown there travels through co_await to the caller. Topic
 * calls are forwarded unchanged, including the function that subscribe() returns.
 */
#include "features/messages/domain/messages_gateway.h"

#include "core/network/api_client.h"

LiveMessagesGateway::LiveMessagesGateway(ApiClient &api, RealtimeManager &realtime, QObject *parent)
    : MessagesGateway(parent)
    , m_api(api)
    , m_realtime(realtime)
{
    // Other connection states are dropped here, so holders hear just the moment to fetch again.
    // Using this as context ends the connection with the gateway.
    QObject::connect(&m_realtime, &RealtimeManager::connectionStateChanged, this, [this](ConnectionState state) {
        if (state == ConnectionState::connected)
            emit connected();
    });
}

QCoro::Task<QJsonValue> LiveMessagesGateway::get(QString path, QVariantMap query)
{
    co_return (co_await m_api.get(std::move(path), std::move(query))).data;
}

QCoro::Task<QJsonValue> LiveMessagesGateway::post(QString path, QJsonValue body)
{
    co_return (co_await m_api.post(std::move(path), std::move(body))).data;
}

QCoro::Task<QJsonValue> LiveMessagesGateway::patch(QString path, QJsonValue body)
{
    co_return (co_await m_api.patch(std::move(path), std::move(body))).data;
}

QCoro::Task<QJsonValue> LiveMessagesGateway::remove(QString path)
{
    co_return (co_await m_api.deleteResource(std::move(path))).data;
}

void LiveMessagesGateway::joinTopic(const QString &topic) { m_realtime.joinTopic(topic); }
void LiveMessagesGateway::leaveTopic(const QString &topic) { m_realtime.leaveTopic(topic); }

std::function<void()> LiveMessagesGateway::subscribe(const QString &topic, RealtimeManager::Handler handler)
{
    return m_realtime.subscribe(topic, std::move(handler));
}

void LiveMessagesGateway::push(const QString &topic, const QString &event, const QJsonObject &payload)
{
    m_realtime.push(topic, event, payload);
}

/*
 * Loads one server's webhooks, holds the list with a load status, and creates or removes entries
 * through the backend. Each reload takes a new generation number, and a result is stored only if
 * that number is still current. Both actions reload the list after their request succeeds, and a
 * request that fails throws to the caller without touching the held list.
 */
#include "features/moderation/domain/webhooks_notifier.h"

#include "core/network/api_client.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

WebhooksNotifier::WebhooksNotifier(QString serverId, ApiClient &api, QObject *parent)
    : QObject(parent)
    , m_serverId(std::move(serverId))
    , m_api(api)
{
}

QCoro::Task<QList<WebhookInfo>> WebhooksNotifier::build()
{
    const ApiResponse response = co_await m_api.get(u"/servers/%1/webhooks"_s.arg(m_serverId));
    QList<WebhookInfo> webhooks;
    for (const QJsonValue &element : response.data[u"webhooks"_s].toArray())
        webhooks << WebhookInfo::fromJson(element.toObject());
    co_return webhooks;
}

void WebhooksNotifier::refresh()
{
    reload();
}

void WebhooksNotifier::publish(QList<WebhookInfo> webhooks)
{
    // Any reload still waiting now holds an older number and drops its answer.
    ++m_generation;
    m_webhooks = std::move(webhooks);
    m_status = LoadStatus::data;
    m_error = {};
    emit changed();
}

QCoro::Task<> WebhooksNotifier::reload()
{
    QPointer<WebhooksNotifier> self(this);
    const quint64 generation = ++m_generation;
    m_status = LoadStatus::loading;
    emit changed();
    try {
        QList<WebhookInfo> webhooks = co_await build();
        // Checks that the object still exists before reading its counter; a newer reload or
        // publish() also ends this one, without a signal.
        if (!self || generation != m_generation)
            co_return;
        m_webhooks = std::move(webhooks);
        m_status = LoadStatus::data;
        m_error = {};
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        // The previous list stays in place, so after an error the status has to be read along with
        // the list.
        m_error = CaughtError::current();
        m_status = LoadStatus::error;
    }
    emit changed();
}

QCoro::Task<WebhookInfo> WebhooksNotifier::create(QString channelId, QString name)
{
    QPointer<WebhooksNotifier> self(this);
    const QJsonObject body{{u"channel_id"_s, channelId}, {u"name"_s, name}};
    const ApiResponse response = co_await m_api.post(u"/servers/%1/webhooks"_s.arg(m_serverId), body);
    // Read before the reload and kept in the coroutine, so the caller receives the URL from this
    // answer even if the notifier is gone or the reload fails.
    WebhookInfo created = WebhookInfo::fromJson(response.data[u"webhook"_s].toObject());
    if (self)
        co_await reload();
    co_return created;
}

QCoro::Task<> WebhooksNotifier::remove(QString webhookId)
{
    QPointer<WebhooksNotifier> self(this);
    co_await m_api.deleteResource(u"/webhooks/%1"_s.arg(webhookId));
    // The entry is not taken out locally; it disappears once the reloaded list arrives.
    if (self)
        co_await reload();
}

// QML receives copies of the records, so a list it still holds is unaffected by a later reload.
QVariantList WebhooksNotifier::webhookList() const
{
    QVariantList list;
    for (const WebhookInfo &webhook : m_webhooks)
        list << QVariant::fromValue(webhook);
    return list;
}

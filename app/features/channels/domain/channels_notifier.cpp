/*
 * Loads one server's channel tree and keeps it current. Each build starts listening to the
 * server's topic and then fetches; channel events and reconnects fetch again through _reload, and
 * successful answers meet in _publish, which fills the cache and emits changed. The shared
 * m_generation ties an answer to the build that asked for it, so every coroutine that publishes
 * compares it after its wait. A failed first load becomes the error status, while a failed reload
 * is just logged.
 */
#include "features/channels/domain/channels_notifier.h"

#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "features/channels/domain/channel_cache.h"
#include "features/servers/domain/view_operation.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <stdexcept>

using namespace Qt::StringLiterals;

int channelTypeCode(ChannelType type)
{
    switch (type) {
    case ChannelType::text: return 0;
    case ChannelType::voice: return 1;
    case ChannelType::announcement: return 2;
    // A forum is sent with the same code as a text channel.
    case ChannelType::forum: return 0;
    case ChannelType::dm: return 3;
    case ChannelType::groupDm: return 4;
    case ChannelType::game: return 5;
    }
    return 0;
}

ChannelsNotifier::ChannelsNotifier(QString serverId, ApiClient &api, RealtimeManager *realtime,
                                   ChannelCacheNotifier *cache, bool signedIn, QObject *parent)
    : QObject(parent)
    , m_serverId(std::move(serverId))
    , m_api(api)
    , m_realtime(realtime)
    , m_cache(cache)
    , m_signedIn(signedIn)
{
    // The changed signals of this first build fire before anyone can connect, so a new owner
    // should read the status itself.
    _build();
}

ChannelsNotifier::~ChannelsNotifier()
{
    _tearDown();
}

QList<ChannelCategory> ChannelsNotifier::decodeTree(const QJsonValue &answer)
{
    QList<ChannelCategory> tree;
    // An answer without a categories array gives an empty tree. An exception from fromJson passes
    // on to the load that awaits it.
    for (const QJsonValue &element : answer[u"categories"_s].toArray())
        tree << ChannelCategory::fromJson(element.toObject());
    return tree;
}

void ChannelsNotifier::rebuild()
{
    // A createChannel still waiting when dispose is called ends in a rebuild, which must not bring
    // the subscription back.
    if (m_disposed)
        return;
    _tearDown();
    _build();
}

void ChannelsNotifier::dispose()
{
    _tearDown();
    m_disposed = true;
}

void ChannelsNotifier::_build()
{
    // Tearing down raises the number as well: build 1, tear-down 2, next build 3. An answer
    // carrying 1 then matches neither.
    const quint64 generation = ++m_generation;
    m_error = {};
    if (!m_signedIn) {
        m_categories.clear();
        m_status = LoadStatus::data;
        emit changed();
        return;
    }
    // The categories are left alone here, so during a rebuild the previous tree can still be read
    // while the status says loading.
    m_status = LoadStatus::loading;
    emit changed();
    // Listening starts before the fetch, so a change announced during the first load still causes
    // a reload.
    _listenForServerChanges();
    _firstLoad(generation);
}

void ChannelsNotifier::_tearDown()
{
    // Anything still on its way belongs to the build being torn down.
    ++m_generation;
    m_listener.stop();
}

void ChannelsNotifier::_listenForServerChanges()
{
    m_listener.start(m_realtime, m_serverId, this, [this](const RealtimeFrame &frame) { _onServerEvent(frame); },
                     [this] { _reload(); });
}

void ChannelsNotifier::_onServerEvent(const RealtimeFrame &frame)
{
    if (frame.event != u"channel_created"_s && frame.event != u"channel_updated"_s
        && frame.event != u"channel_deleted"_s)
        return;
    qDebug().noquote() << u"[Channels] %1 on server %2 — reloading channels"_s.arg(frame.event, m_serverId);
    _reload();
}

QCoro::Task<QList<ChannelCategory>> ChannelsNotifier::_fetch()
{
    // Members are read before the wait and not after it, so this coroutine does not touch the
    // notifier once the answer is in.
    const ApiResponse response = co_await m_api.get(u"/servers/%1/channels"_s.arg(m_serverId));
    co_return decodeTree(response.data);
}

QCoro::Task<> ChannelsNotifier::_firstLoad(quint64 generation)
{
    QPointer<ChannelsNotifier> self(this);
    try {
        QList<ChannelCategory> tree = co_await _fetch();
        // The pointer is tested first, because m_generation cannot be read once the notifier is
        // destroyed.
        if (!self || generation != m_generation)
            co_return;
        _publish(std::move(tree));
    } catch (...) {
        // The failure of an abandoned build must not put an error over the state of a newer one.
        if (!self || generation != m_generation)
            co_return;
        m_error = CaughtError::current();
        m_status = LoadStatus::error;
        emit changed();
    }
}

QCoro::Task<> ChannelsNotifier::_reload()
{
    QPointer<ChannelsNotifier> self(this);
    // A reload joins the current build instead of starting one, and the status stays as it is
    // while it runs. A rebuild or dispose in the meantime makes its answer stale.
    const quint64 generation = m_generation;
    try {
        QList<ChannelCategory> tree = co_await _fetch();
        if (!self || generation != m_generation)
            co_return;
        _publish(std::move(tree));
    } catch (const std::exception &error) {
        // The last good tree stays; the next event or reconnect tries again.
        if (self)
            qDebug().noquote() << u"[Channels] reload of server %1 failed: %2"_s.arg(m_serverId, QString::fromUtf8(error.what()));
    }
}

void ChannelsNotifier::_publish(QList<ChannelCategory> tree)
{
    m_categories = std::move(tree);
    m_status = LoadStatus::data;
    // A reload that succeeds after a failed first load thus clears the error.
    m_error = {};
    // Merged before the signal, so that handlers of changed find the cache already filled.
    if (m_cache)
        m_cache->merge(m_categories);
    emit changed();
}

// The arguments are taken by value because the coroutine reads them after its caller may have
// moved on. If the request throws, the exception reaches the awaiting caller and nothing is
// rebuilt.
QCoro::Task<Channel> ChannelsNotifier::createChannel(QString categoryId, QString name, ChannelType type)
{
    QPointer<ChannelsNotifier> self(this);
    // Built before the wait: a braced list inside an awaited call trips GCC 12.
    const QJsonObject body{{u"name"_s, name}, {u"type"_s, channelTypeCode(type)}, {u"category_id"_s, categoryId}};
    const ApiResponse response = co_await m_api.post(u"/servers/%1/channels"_s.arg(m_serverId), body);
    const Channel channel = Channel::fromJson(response.data[u"channel"_s].toObject());
    // The new channel is returned even when the notifier was destroyed during the wait.
    if (self)
        rebuild();
    co_return channel;
}

QJSValue ChannelsNotifier::createChannelFromView(const QString &categoryId, const QString &name,
                                                 const QString &typeName)
{
    QPointer<ChannelsNotifier> self(this);
    return ViewOperation::start(this, [=]() -> QCoro::Task<QVariant> {
        const std::optional<ChannelType> type = channelTypeFromName(typeName);
        // A vanished notifier and an unknown type name end in the same exception.
        if (!self || !type)
            throw std::invalid_argument("unknown channel type");
        const Channel channel = co_await self->createChannel(categoryId, name, *type);
        co_return QVariant::fromValue(channel);
    });
}

QVariantMap ChannelsNotifier::unreadCounts() const
{
    QVariantMap counts;
    // A channel missing from the map has nothing unread: counts of 3, 0 and 1 give two entries.
    for (const ChannelCategory &category : m_categories)
        for (const Channel &channel : category.channels)
            if (channel.unreadCount > 0)
                counts.insert(channel.id, channel.unreadCount);
    return counts;
}

QVariantList ChannelsNotifier::categoryList() const
{
    return RecordQml::listOf(m_categories);
}

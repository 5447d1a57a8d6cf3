/*
 * Collects channels from category trees into one hash by id and raises a revision when its content
 * changes, so that bindings can look up again.
 */
#include "features/channels/domain/channel_cache.h"

std::optional<Channel> ChannelCacheNotifier::find(const QString &channelId) const
{
    const auto it = m_channels.constFind(channelId);
    return it == m_channels.cend() ? std::nullopt : std::optional<Channel>(*it);
}

QVariant ChannelCacheNotifier::channel(const QString &channelId) const
{
    const std::optional<Channel> found = find(channelId);
    return found ? QVariant::fromValue(*found) : QVariant();
}

void ChannelCacheNotifier::merge(const QList<ChannelCategory> &tree)
{
    // Built as a copy and compared, so an identical tree emits nothing. For a repeated id the last
    // channel wins.
    QHash<QString, Channel> next = m_channels;
    for (const ChannelCategory &category : tree)
        for (const Channel &channel : category.channels)
            next.insert(channel.id, channel);
    if (next == m_channels)
        return;
    m_channels = std::move(next);
    ++m_revision;
    emit changed();
}

#include "features/notifications/domain/notifications_unread_source.h"

#include "features/notifications/domain/notifications_notifier.h"

NotificationsUnreadSource::NotificationsUnreadSource(NotificationsNotifier &notifications, QObject *parent)
    : UnreadSource(parent)
    , m_notifications(notifications)
{
    connect(&m_notifications, &NotificationsNotifier::stateChanged, this, [this] { announceChange(); });
}

int NotificationsUnreadSource::channelUnread(const QString &channelId) const
{
    return m_notifications.channelUnread(channelId);
}

bool NotificationsUnreadSource::serverHasUnread(const QString &serverId) const
{
    return m_notifications.serverHasUnread(serverId);
}

int NotificationsUnreadSource::totalUnreadDms() const
{
    return m_notifications.totalUnreadDms();
}

void NotificationsUnreadSource::setServerChannelUnreads(const QVariantMap &counts, const QString &serverId)
{
    QHash<QString, int> seeded;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        seeded.insert(it.key(), it.value().toInt());
    m_notifications.setServerChannelUnreads(seeded, serverId);
}

#include "features/notifications/domain/notifications_state.h"

NotificationsState NotificationsState::copyWith(const Changes &changes) const
{
    NotificationsState next = *this;
    if (changes.notifications)
        next.notifications = *changes.notifications;
    if (changes.unreadFriendRequests)
        next.unreadFriendRequests = *changes.unreadFriendRequests;
    if (changes.unreadDmCounts)
        next.unreadDmCounts = *changes.unreadDmCounts;
    if (changes.unreadChannelCounts)
        next.unreadChannelCounts = *changes.unreadChannelCounts;
    if (changes.channelServerMap)
        next.channelServerMap = *changes.channelServerMap;
    if (changes.clearActiveChannel)
        next.activeChannelId.reset();
    else if (changes.activeChannelId)
        next.activeChannelId = changes.activeChannelId;
    return next;
}

int NotificationsState::totalUnread() const
{
    return int(std::count_if(notifications.cbegin(), notifications.cend(),
                             [](const AppNotification &n) { return !n.read; }));
}

int NotificationsState::totalUnreadDms() const
{
    int sum = 0;
    for (int count : unreadDmCounts)
        sum += count;
    return sum;
}

bool NotificationsState::serverHasUnread(const QString &serverId) const
{
    for (auto it = channelServerMap.cbegin(); it != channelServerMap.cend(); ++it) {
        if (it.value() == serverId && unreadChannelCounts.value(it.key(), 0) > 0)
            return true;
    }
    return false;
}

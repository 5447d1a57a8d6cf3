#pragma once

#include "features/notifications/domain/app_notification.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Everything the notification store knows, replaced whole on every change.
struct NotificationsState {
    static constexpr int kFeedLimit = 50;

    QList<AppNotification> notifications = {}; // newest first
    int unreadFriendRequests = 0;
    QHash<QString, int> unreadDmCounts = {};       // conversation (channel) id -> unread
    QHash<QString, int> unreadChannelCounts = {};  // server channel id -> unread
    QHash<QString, QString> channelServerMap = {}; // channel id -> server id
    std::optional<QString> activeChannelId = {};

    // The fields to replace; unset ones are kept. `clearActiveChannel` drops the active channel.
    struct Changes {
        std::optional<QList<AppNotification>> notifications = {};
        std::optional<int> unreadFriendRequests = {};
        std::optional<QHash<QString, int>> unreadDmCounts = {};
        std::optional<QHash<QString, int>> unreadChannelCounts = {};
        std::optional<QHash<QString, QString>> channelServerMap = {};
        std::optional<QString> activeChannelId = {};
        bool clearActiveChannel = false;
    };
    NotificationsState copyWith(const Changes &changes) const;

    int totalUnread() const;
    int totalUnreadDms() const;
    bool serverHasUnread(const QString &serverId) const;
    int channelUnread(const QString &channelId) const { return unreadChannelCounts.value(channelId, 0); }

    bool operator==(const NotificationsState &) const = default;
};

#pragma once

#include "features/servers/domain/unread_source.h"

class NotificationsNotifier;

// The unread counts the rail and the channel tiles show, read from the notification store.
class NotificationsUnreadSource : public UnreadSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")

public:
    explicit NotificationsUnreadSource(NotificationsNotifier &notifications, QObject *parent = nullptr);

    int channelUnread(const QString &channelId) const override;
    bool serverHasUnread(const QString &serverId) const override;
    int totalUnreadDms() const override;
    void setServerChannelUnreads(const QVariantMap &counts, const QString &serverId) override;

private:
    NotificationsNotifier &m_notifications;
};

#pragma once

#include "features/notifications/domain/notifications_state.h"
#include "shared/models/record_enums.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QCoro/QCoroTask>
#include <functional>

class NativeNotificationService;
class NotificationSoundService;
class PrefsController;
class RealtimeManager;
class ToastQueueNotifier;
struct RealtimeFrame;

// Turns the realtime events addressed to the signed-in user into the notification feed, toasts,
// sounds and native notifications, and keeps the unread counters the navigation shows.
//
// Inputs that other holders feed in (they own the facts):
//  - setUserId: the signed-in user's id, empty when signed out. A new id starts over from empty.
//  - setOwnStatus: the user's own presence status, for silence in do-not-disturb.
//  - setInVoiceChannel: whether the voice session is connected to a channel.
//  - setServerIds: the ids of the server list whenever it holds data. Each server is joined and
//    its channels' unread counts are fetched at once, so its marker is right from the start.
class NotificationsNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QVariantList notifications READ notificationList NOTIFY stateChanged)
    Q_PROPERTY(int totalUnread READ totalUnread NOTIFY stateChanged)
    Q_PROPERTY(int unreadFriendRequests READ unreadFriendRequests NOTIFY stateChanged)
    Q_PROPERTY(int totalUnreadDms READ totalUnreadDms NOTIFY stateChanged)
    Q_PROPERTY(QString activeChannelId READ activeChannelIdOrEmpty NOTIFY stateChanged)

public:
    // GET "/channels/unread" for the given ids; yields the decoded answer.
    using UnreadFetcher = std::function<QCoro::Task<QJsonValue>(QStringList channelIds)>;
    // The unread count of every channel of one server (from its channel list), so that the rail
    // can mark a server the user has not opened in this run.
    using ServerUnreadFetcher = std::function<QCoro::Task<QHash<QString, int>>(QString serverId)>;

    struct Services {
        RealtimeManager &realtime;
        PrefsController &prefs;
        ToastQueueNotifier &toasts;
        NotificationSoundService &sounds;
        NativeNotificationService &native;
        UnreadFetcher fetchUnread;
        ServerUnreadFetcher fetchServerUnread;
    };

    explicit NotificationsNotifier(Services services, QObject *parent = nullptr);
    ~NotificationsNotifier() override;

    const NotificationsState &value() const { return m_state; }

    void setUserId(const QString &userId);
    QString userId() const { return m_userId; }
    void setOwnStatus(UserStatus status) { m_ownStatus = status; }
    void setInVoiceChannel(bool inVoice) { m_inVoice = inVoice; }
    void setServerIds(const QStringList &serverIds);
    QSet<QString> joinedServerIds() const { return m_joinedServers; }

    Q_INVOKABLE void setActiveChannel(const QString &channelId);
    Q_INVOKABLE void clearActiveChannel(const QString &channelId);
    Q_INVOKABLE void clearChannelUnread(const QString &channelId);
    Q_INVOKABLE void clearDmUnread(const QString &channelId);
    Q_INVOKABLE void markAllRead();
    void setServerChannelUnreads(const QHash<QString, int> &counts, const QString &serverId);
    Q_INVOKABLE void showToast(const QString &text);

    // For the channel tiles and the server rail; `stateChanged` announces every change.
    Q_INVOKABLE int channelUnread(const QString &channelId) const { return m_state.channelUnread(channelId); }
    Q_INVOKABLE bool serverHasUnread(const QString &serverId) const { return m_state.serverHasUnread(serverId); }
    Q_INVOKABLE int dmUnread(const QString &channelId) const { return m_state.unreadDmCounts.value(channelId, 0); }

    QVariantList notificationList() const;
    int totalUnread() const { return m_state.totalUnread(); }
    int unreadFriendRequests() const { return m_state.unreadFriendRequests; }
    int totalUnreadDms() const { return m_state.totalUnreadDms(); }
    QString activeChannelIdOrEmpty() const { return m_state.activeChannelId.value_or(QString()); }

signals:
    void stateChanged();
    // The friends and conversations holders reload when these fire.
    void pendingRequestsInvalidated();
    void friendsInvalidated();
    void conversationsInvalidated();
    // Someone's profile changed: "member_updated" from a server topic or "user_updated" from the
    // personal one, for the holders that show people but listen to neither topic.
    void profileEvent(const QString &event, const QJsonObject &payload);

private:
    void _build();
    void _tearDown();
    void _publish(NotificationsState next);
    void _onPersonalEvent(const RealtimeFrame &frame);
    void _onServerEvent(const RealtimeFrame &frame);
    void _syncServers();
    void _addNotification(const QString &body, const QJsonObject &payload, const QString &title, const QString &type);
    bool _suppressed() const;
    bool _fromMutedServer(const QJsonObject &payload) const;
    QCoro::Task<> _reconcile();
    QCoro::Task<> _seedServer(QString serverId);

    Services m_services;
    NotificationsState m_state;
    QString m_userId;
    UserStatus m_ownStatus = UserStatus::online;
    bool m_inVoice = false;
    QStringList m_serverIds;
    bool m_haveServerIds = false;
    QSet<QString> m_joinedServers;
    QHash<QString, std::function<void()>> m_serverUnsubscribers;
    std::function<void()> m_personalUnsubscribe;
    QMetaObject::Connection m_connectionWatch;
    // Raised on every rebuild, so answers for an earlier user are dropped.
    quint64 m_generation = 0;
};

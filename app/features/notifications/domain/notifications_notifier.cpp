#include "features/notifications/domain/notifications_notifier.h"

#include "core/network/realtime_manager.h"
#include "core/platform/native_notification_service.h"
#include "core/platform/notification_sound_service.h"
#include "core/settings/prefs_controller.h"
#include "features/messages/domain/markdown_document.h"
#include "features/notifications/domain/toast_queue_notifier.h"
#include "features/settings/domain/settings_model.h"

#include <QDebug>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QString nameIn(const QJsonObject &payload, const QString &key, bool usernameFallback)
{
    const QJsonObject who = payload.value(key).toObject();
    QString name = who.value(u"display_name"_s).toString();
    if (name.isEmpty() && usernameFallback)
        name = who.value(u"username"_s).toString();
    return name.isEmpty() ? u"Someone"_s : name;
}

// A count as the backend may send it: a number or a text holding one; anything else is 0.
int countFrom(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInt();
    if (value.isString()) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    return 0;
}

} // namespace

NotificationsNotifier::NotificationsNotifier(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

NotificationsNotifier::~NotificationsNotifier()
{
    _tearDown();
}

void NotificationsNotifier::setUserId(const QString &userId)
{
    if (userId == m_userId)
        return;
    _tearDown();
    m_userId = userId;
    _publish(NotificationsState{});
    _build();
}

void NotificationsNotifier::_build()
{
    ++m_generation;
    if (m_userId.isEmpty())
        return;
    RealtimeManager &realtime = m_services.realtime;
    const QString personal = u"user:"_s + m_userId;
    realtime.joinTopic(personal);
    m_personalUnsubscribe = realtime.subscribe(personal, [this](const RealtimeFrame &f) { _onPersonalEvent(f); });
    _syncServers();
    m_connectionWatch = connect(&realtime, &RealtimeManager::connectionStateChanged, this, [this](ConnectionState s) {
        if (s == ConnectionState::connected)
            _reconcile();
    });
}

void NotificationsNotifier::_tearDown()
{
    ++m_generation;
    if (m_userId.isEmpty())
        return;
    RealtimeManager &realtime = m_services.realtime;
    if (m_personalUnsubscribe) {
        std::exchange(m_personalUnsubscribe, nullptr)();
        realtime.leaveTopic(u"user:"_s + m_userId);
    }
    for (const QString &id : std::as_const(m_joinedServers)) {
        if (auto unsubscribe = m_serverUnsubscribers.take(id))
            unsubscribe();
        realtime.leaveTopic(u"server:"_s + id);
    }
    m_joinedServers.clear();
    m_serverUnsubscribers.clear();
    disconnect(m_connectionWatch);
}

void NotificationsNotifier::_publish(NotificationsState next)
{
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

void NotificationsNotifier::setServerIds(const QStringList &serverIds)
{
    m_serverIds = serverIds;
    m_haveServerIds = true;
    if (!m_userId.isEmpty())
        _syncServers();
}

void NotificationsNotifier::_syncServers()
{
    if (!m_haveServerIds)
        return;
    RealtimeManager &realtime = m_services.realtime;
    const QSet<QString> wanted(m_serverIds.cbegin(), m_serverIds.cend());
    for (const QString &id : std::as_const(m_serverIds)) {
        if (m_joinedServers.contains(id))
            continue;
        const QString topic = u"server:"_s + id;
        realtime.joinTopic(topic);
        m_serverUnsubscribers.insert(id, realtime.subscribe(topic, [this](const RealtimeFrame &f) { _onServerEvent(f); }));
        m_joinedServers.insert(id);
        _seedServer(id);
    }
    const QSet<QString> joined = m_joinedServers;
    for (const QString &id : joined) {
        if (wanted.contains(id))
            continue;
        if (auto unsubscribe = m_serverUnsubscribers.take(id))
            unsubscribe();
        realtime.leaveTopic(u"server:"_s + id);
        m_joinedServers.remove(id);
    }
}

void NotificationsNotifier::_onPersonalEvent(const RealtimeFrame &frame)
{
    const QJsonObject &payload = frame.payload;
    const QString &event = frame.event;
    if (event == u"friend_request"_s) {
        _publish(m_state.copyWith({.unreadFriendRequests = m_state.unreadFriendRequests + 1}));
        emit pendingRequestsInvalidated();
        _addNotification(nameIn(payload, u"from"_s, false) + u" sent you a friend request"_s, payload,
                         u"Friend Request"_s, u"friend_request"_s);
    } else if (event == u"friend_accepted"_s) {
        emit friendsInvalidated();
        emit pendingRequestsInvalidated();
        _addNotification(nameIn(payload, u"by"_s, false) + u" accepted your friend request"_s, payload,
                         u"Friend Added"_s, u"friend_accepted"_s);
    } else if (event == u"friendship_removed"_s) {
        // Someone declined, cancelled, removed or blocked: no entry in the feed, only fresh lists.
        emit friendsInvalidated();
        emit pendingRequestsInvalidated();
    } else if (event == u"user_updated"_s) {
        emit profileEvent(event, payload);
    } else if (event == u"new_dm"_s) {
        emit conversationsInvalidated();
    } else if (event == u"new_dm_message"_s) {
        const QJsonValue channel = payload.value(u"channel_id"_s);
        if (channel.isString()) {
            QHash<QString, int> dms = m_state.unreadDmCounts;
            dms[channel.toString()] += 1;
            _publish(m_state.copyWith({.unreadDmCounts = dms}));
        }
        _addNotification(nameIn(payload, u"sender"_s, true) + u" sent you a message"_s, payload,
                         u"Direct Message"_s, u"new_dm_message"_s);
    } else if (event == u"mention"_s) {
        const QJsonValue message = payload.value(u"message"_s);
        // The backend quotes the message as written; a toast shows what it reads like, not its marks.
        _addNotification(message.isString() ? markdownPlainText(message.toString()) : u"You were mentioned"_s,
                         payload, u"Mentioned"_s, u"mention"_s);
    }
}

void NotificationsNotifier::_onServerEvent(const RealtimeFrame &frame)
{
    if (frame.event == u"member_updated"_s) {
        emit profileEvent(frame.event, frame.payload);
        return;
    }
    if (frame.event != u"channel_activity"_s)
        return;
    const QJsonValue channel = frame.payload.value(u"channel_id"_s);
    const QJsonValue server = frame.payload.value(u"server_id"_s);
    if (!channel.isString() || !server.isString())
        return;
    const QString channelId = channel.toString();
    if (frame.payload.value(u"author_id"_s).toString() == m_userId || m_state.activeChannelId == channelId)
        return;
    QHash<QString, int> counts = m_state.unreadChannelCounts;
    QHash<QString, QString> servers = m_state.channelServerMap;
    const int count = ++counts[channelId];
    servers.insert(channelId, server.toString());
    _publish(m_state.copyWith({.unreadChannelCounts = counts, .channelServerMap = servers}));
    qDebug().noquote() << u"[Notifications] activity in %1 → %2 unread"_s.arg(channelId).arg(count);
}

void NotificationsNotifier::_addNotification(const QString &body, const QJsonObject &payload, const QString &title,
                                             const QString &type)
{
    const AppNotification entry = AppNotification::make(type, title, body, payload);
    QList<AppNotification> feed{entry};
    feed.append(m_state.notifications.mid(0, NotificationsState::kFeedLimit - 1));
    _publish(m_state.copyWith({.notifications = feed}));
    if (_suppressed() || _fromMutedServer(payload))
        return;
    m_services.toasts.push(entry);
    m_services.sounds.playNotification();
    if (m_services.prefs.get(GeneralPrefs::desktopNotifications).toBool())
        m_services.native.show(entry.body, entry.type, entry.title);
}

bool NotificationsNotifier::_suppressed() const
{
    if (m_services.prefs.get(GeneralPrefs::suppressInDnd).toBool() && m_ownStatus == UserStatus::dnd)
        return true;
    return m_services.prefs.get(GeneralPrefs::suppressInVoice).toBool() && m_inVoice;
}

bool NotificationsNotifier::_fromMutedServer(const QJsonObject &payload) const
{
    // Muting a server silences it (no toast, sound or desktop notice) but keeps its entries in
    // the feed and its counts, so nothing is lost by muting.
    const QJsonValue server = payload.value(u"server_id"_s);
    return server.isString()
           && m_services.prefs.get(GeneralPrefs::mutedServers).toStringList().contains(server.toString());
}

void NotificationsNotifier::setActiveChannel(const QString &channelId)
{
    _publish(m_state.copyWith({.activeChannelId = channelId}));
}

void NotificationsNotifier::clearActiveChannel(const QString &channelId)
{
    if (m_state.activeChannelId == channelId)
        _publish(m_state.copyWith({.clearActiveChannel = true}));
}

void NotificationsNotifier::clearChannelUnread(const QString &channelId)
{
    QHash<QString, int> counts = m_state.unreadChannelCounts;
    counts.insert(channelId, 0);
    _publish(m_state.copyWith({.unreadChannelCounts = counts}));
}

void NotificationsNotifier::clearDmUnread(const QString &channelId)
{
    if (!m_state.unreadDmCounts.contains(channelId))
        return;
    QHash<QString, int> dms = m_state.unreadDmCounts;
    dms.remove(channelId);
    _publish(m_state.copyWith({.unreadDmCounts = dms}));
}

void NotificationsNotifier::markAllRead()
{
    QList<AppNotification> feed = m_state.notifications;
    for (AppNotification &n : feed)
        n.read = true;
    _publish(m_state.copyWith({.notifications = feed, .unreadFriendRequests = 0}));
}

void NotificationsNotifier::setServerChannelUnreads(const QHash<QString, int> &counts, const QString &serverId)
{
    QHash<QString, int> unread = m_state.unreadChannelCounts;
    QHash<QString, QString> servers = m_state.channelServerMap;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // A channel already mapped has a live count that is newer than the list it came with.
        if (!servers.contains(it.key()))
            unread.insert(it.key(), it.value());
        servers.insert(it.key(), serverId);
    }
    _publish(m_state.copyWith({.unreadChannelCounts = unread, .channelServerMap = servers}));
}

void NotificationsNotifier::showToast(const QString &text)
{
    m_services.toasts.push(AppNotification::make(u"system_message"_s, u"Server"_s, text));
    m_services.sounds.playNotification();
}

QVariantList NotificationsNotifier::notificationList() const
{
    QVariantList list;
    list.reserve(m_state.notifications.size());
    for (const AppNotification &n : m_state.notifications)
        list << QVariant::fromValue(n);
    return list;
}

QCoro::Task<> NotificationsNotifier::_seedServer(QString serverId)
{
    if (!m_services.fetchServerUnread)
        co_return;
    QPointer<NotificationsNotifier> self(this);
    const quint64 generation = m_generation;
    QHash<QString, int> counts;
    try {
        counts = co_await m_services.fetchServerUnread(serverId);
    } catch (const std::exception &error) {
        // Live activity still counts; opening the server delivers its list again.
        if (self)
            qDebug().noquote() << u"[Notifications] unread counts of server %1 not loaded: %2"_s.arg(
                serverId, QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || generation != m_generation || !m_joinedServers.contains(serverId))
        co_return;
    setServerChannelUnreads(counts, serverId);
}

QCoro::Task<> NotificationsNotifier::_reconcile()
{
    QSet<QString> ids;
    for (auto it = m_state.unreadChannelCounts.cbegin(); it != m_state.unreadChannelCounts.cend(); ++it)
        ids.insert(it.key());
    for (auto it = m_state.channelServerMap.cbegin(); it != m_state.channelServerMap.cend(); ++it)
        ids.insert(it.key());
    for (auto it = m_state.unreadDmCounts.cbegin(); it != m_state.unreadDmCounts.cend(); ++it)
        ids.insert(it.key());
    if (m_state.activeChannelId)
        ids.remove(*m_state.activeChannelId);
    if (ids.isEmpty())
        co_return;
    QStringList sorted(ids.cbegin(), ids.cend());
    sorted.sort();

    QPointer<NotificationsNotifier> self(this);
    const quint64 generation = m_generation;
    QJsonValue answer;
    try {
        answer = co_await m_services.fetchUnread(sorted);
    } catch (...) {
        co_return; // the next reconnect tries again
    }
    if (!self || generation != m_generation)
        co_return;
    const QJsonObject unread = answer.toObject().value(u"unread"_s).toObject();
    QHash<QString, int> channels = m_state.unreadChannelCounts;
    QHash<QString, int> dms = m_state.unreadDmCounts;
    for (auto it = unread.constBegin(); it != unread.constEnd(); ++it) {
        const QString &id = it.key();
        if (m_state.activeChannelId == id)
            continue;
        const int count = countFrom(it.value());
        if (m_state.channelServerMap.contains(id)) {
            channels.insert(id, count);
        } else if (dms.contains(id)) {
            if (count != 0)
                dms.insert(id, count);
            else
                dms.remove(id);
        }
    }
    _publish(m_state.copyWith({.unreadDmCounts = dms, .unreadChannelCounts = channels}));
}

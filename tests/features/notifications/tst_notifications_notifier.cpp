#include "features/notifications/presentation/notification_look.h"
#include "notification_rig.h"

using namespace Qt::StringLiterals;

using CountMap = QHash<QString, int>;

namespace {
const QString kUser = u"u1"_s;
const QString kPersonal = u"user:u1"_s;

QJsonObject mention(const QString &text) { return {{u"message"_s, text}, {u"channel_id"_s, u"c1"_s}}; }
QJsonObject activity(const QString &channel, const QString &server, const QString &author = u"u2"_s)
{
    return {{u"channel_id"_s, channel}, {u"server_id"_s, server}, {u"author_id"_s, author}};
}
} // namespace

class TestNotificationsNotifier : public QObject {
    Q_OBJECT

private slots:
    void personalEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("type");  // empty: no feed entry
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("friendRequests");
        QTest::addColumn<CountMap>("dms");
        QTest::addColumn<QStringList>("invalidated");

        const QJsonObject ann{{u"display_name"_s, u"Ann"_s}, {u"username"_s, u"ann"_s}};
        QTest::newRow("friend request") << u"friend_request"_s << QJsonObject{{u"from"_s, ann}} << u"friend_request"_s
            << u"Friend Request"_s << u"Ann sent you a friend request"_s << 1 << CountMap{} << QStringList{u"pending"_s};
        QTest::newRow("friend request without a sender") << u"friend_request"_s << QJsonObject{} << u"friend_request"_s
            << u"Friend Request"_s << u"Someone sent you a friend request"_s << 1 << CountMap{} << QStringList{u"pending"_s};
        QTest::newRow("friend accepted") << u"friend_accepted"_s << QJsonObject{{u"by"_s, ann}} << u"friend_accepted"_s
            << u"Friend Added"_s << u"Ann accepted your friend request"_s << 0 << CountMap{}
            << QStringList{u"friends"_s, u"pending"_s};
        QTest::newRow("new conversation") << u"new_dm"_s << QJsonObject{} << QString() << QString() << QString() << 0
            << CountMap{} << QStringList{u"conversations"_s};
        QTest::newRow("direct message, sender by user name")
            << u"new_dm_message"_s
            << QJsonObject{{u"channel_id"_s, u"d1"_s}, {u"sender"_s, QJsonObject{{u"username"_s, u"ann"_s}}}}
            << u"new_dm_message"_s << u"Direct Message"_s << u"ann sent you a message"_s << 0 << CountMap{{u"d1"_s, 1}}
            << QStringList{};
        QTest::newRow("direct message without a conversation")
            << u"new_dm_message"_s << QJsonObject{} << u"new_dm_message"_s << u"Direct Message"_s
            << u"Someone sent you a message"_s << 0 << CountMap{} << QStringList{};
        QTest::newRow("mention") << u"mention"_s << mention(u"Bob mentioned you in #general: hi"_s) << u"mention"_s
            << u"Mentioned"_s << u"Bob mentioned you in #general: hi"_s << 0 << CountMap{} << QStringList{};
        QTest::newRow("mention written in Markdown") << u"mention"_s
            << mention(u"Bob mentioned you in #general: welcome to **Ostrel HQ** and `#code-review`"_s) << u"mention"_s
            << u"Mentioned"_s << u"Bob mentioned you in #general: welcome to Ostrel HQ and #code-review"_s << 0
            << CountMap{} << QStringList{};
        QTest::newRow("mention without text") << u"mention"_s << QJsonObject{} << u"mention"_s << u"Mentioned"_s
            << u"You were mentioned"_s << 0 << CountMap{} << QStringList{};
        QTest::newRow("other event") << u"presence_update"_s << QJsonObject{{u"user_id"_s, u"u2"_s}} << QString()
            << QString() << QString() << 0 << CountMap{} << QStringList{};
    }

    void personalEvents()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(int, friendRequests);
        QFETCH(CountMap, dms);
        QFETCH(QStringList, invalidated);

        NotificationRig rig;
        rig.signIn(kUser);
        QStringList signals_;
        connect(rig.notifier.get(), &NotificationsNotifier::pendingRequestsInvalidated, this, [&] { signals_ << u"pending"_s; });
        connect(rig.notifier.get(), &NotificationsNotifier::friendsInvalidated, this, [&] { signals_ << u"friends"_s; });
        connect(rig.notifier.get(), &NotificationsNotifier::conversationsInvalidated, this, [&] { signals_ << u"conversations"_s; });

        rig.deliver(kPersonal, event, payload);

        const NotificationsState &state = rig.notifier->value();
        if (type.isEmpty()) {
            QVERIFY(state.notifications.isEmpty());
            QCOMPARE(rig.toasts.count(), 0);
        } else {
            QCOMPARE(state.notifications.size(), 1);
            const AppNotification &n = state.notifications.first();
            QCOMPARE(n.type, type);
            QCOMPARE(n.title, title);
            QCOMPARE(n.body, body);
            QCOMPARE(n.payload, payload);
            QVERIFY(!n.read);
            QCOMPARE(rig.toasts.value(), QList<AppNotification>{n});
        }
        QCOMPARE(state.unreadFriendRequests, friendRequests);
        QCOMPARE(state.unreadDmCounts, dms);
        QCOMPARE(signals_, invalidated);
    }

    void friendRequestCountsTwiceUntilMarkedRead()
    {
        NotificationRig rig;
        rig.signIn(kUser);
        rig.deliver(kPersonal, u"friend_request"_s, {});
        QCOMPARE(rig.notifier->totalUnread() + rig.notifier->unreadFriendRequests(), 2);
        rig.notifier->markAllRead();
        QCOMPARE(rig.notifier->totalUnread() + rig.notifier->unreadFriendRequests(), 0);
        QCOMPARE(rig.notifier->value().notifications.size(), 1); // marked, not removed
    }

    void feedKeepsTheNewestFifty()
    {
        NotificationRig rig;
        rig.signIn(kUser);
        for (int i = 0; i < 60; ++i)
            rig.deliver(kPersonal, u"mention"_s, mention(u"m%1"_s.arg(i)));
        const QList<AppNotification> &feed = rig.notifier->value().notifications;
        QCOMPARE(feed.size(), 50);
        QCOMPARE(feed.first().body, u"m59"_s);
        QCOMPARE(feed.last().body, u"m10"_s);
        QSet<QString> ids;
        for (const AppNotification &n : feed)
            ids.insert(n.id);
        QCOMPARE(ids.size(), 50);
        QCOMPARE(rig.toasts.count(), 4);
    }

    void toastQueue_data()
    {
        QTest::addColumn<int>("pushes");
        QTest::addColumn<QStringList>("dismissals");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three") << 3 << QStringList{} << QStringList{u"t0"_s, u"t1"_s, u"t2"_s};
        QTest::newRow("five keep the first three and the newest")
            << 5 << QStringList{} << QStringList{u"t0"_s, u"t1"_s, u"t2"_s, u"t4"_s};
        QTest::newRow("dismiss frees a place") << 4 << QStringList{u"t1"_s}
                                              << QStringList{u"t0"_s, u"t2"_s, u"t3"_s};
        QTest::newRow("dismiss unknown id") << 2 << QStringList{u"nope"_s} << QStringList{u"t0"_s, u"t1"_s};
    }

    void toastQueue()
    {
        QFETCH(int, pushes);
        QFETCH(QStringList, dismissals);
        QFETCH(QStringList, expected);
        ToastQueueNotifier queue;
        int inserted = 0;
        int removed = 0;
        connect(&queue, &QAbstractItemModel::rowsInserted, this, [&] { ++inserted; });
        connect(&queue, &QAbstractItemModel::rowsRemoved, this, [&] { ++removed; });
        for (int i = 0; i < pushes; ++i) {
            AppNotification n = AppNotification::make(u"mention"_s, u"T"_s, u"b"_s);
            n.id = u"t%1"_s.arg(i);
            queue.push(n);
        }
        for (const QString &id : dismissals)
            queue.dismiss(id);
        QStringList ids;
        for (const AppNotification &n : queue.value())
            ids << n.id;
        QCOMPARE(ids, expected);
        QCOMPARE(queue.rowCount(), int(expected.size()));
        // One insert per push, never a reset: shown toasts keep their items.
        QCOMPARE(inserted, pushes);
        QCOMPARE(removed, pushes - int(expected.size()));
    }

    void suppression_data()
    {
        QTest::addColumn<bool>("suppressDnd");
        QTest::addColumn<bool>("suppressVoice");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("inVoice");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("native");
        QTest::addColumn<QStringList>("mutedServers");

        const int dnd = int(UserStatus::dnd);
        const int online = int(UserStatus::online);
        QTest::newRow("defaults, online") << true << false << true << online << false << true << true << QStringList{};
        QTest::newRow("dnd silences") << true << false << true << dnd << false << false << false << QStringList{};
        QTest::newRow("dnd allowed") << false << false << true << dnd << false << true << true << QStringList{};
        QTest::newRow("voice not silenced by default") << true << false << true << online << true << true << true << QStringList{};
        QTest::newRow("voice silences when asked") << true << true << true << online << true << false << false << QStringList{};
        QTest::newRow("asked, not in voice") << true << true << true << online << false << true << true << QStringList{};
        QTest::newRow("muted server: kept, not raised")
            << true << false << true << online << false << false << false << QStringList{u"s1"_s};
        QTest::newRow("another server muted") << true << false << true << online << false << true << true
                                              << QStringList{u"s2"_s};
        QTest::newRow("desktop off: toast and sound only") << true << false << false << online << false << true << false << QStringList{};
    }

    void suppression()
    {
        QFETCH(bool, suppressDnd);
        QFETCH(bool, suppressVoice);
        QFETCH(bool, desktop);
        QFETCH(int, status);
        QFETCH(bool, inVoice);
        QFETCH(bool, shown);
        QFETCH(bool, native);
        QFETCH(QStringList, mutedServers);

        NotificationRig rig;
        rig.prefs.set({u"notifications.muted_servers"_s, QStringList{}}, mutedServers);
        rig.prefs.set({u"notifications.suppress_in_dnd"_s, true}, suppressDnd);
        rig.prefs.set({u"notifications.suppress_in_voice"_s, false}, suppressVoice);
        rig.prefs.set({u"notifications.desktop"_s, true}, desktop);
        rig.signIn(kUser);
        rig.notifier->setOwnStatus(UserStatus(status));
        rig.notifier->setInVoiceChannel(inVoice);

        QJsonObject payload = mention(u"hey"_s);
        payload.insert(u"server_id"_s, u"s1"_s);
        rig.deliver(kPersonal, u"mention"_s, payload);
        // Let the centre's answers come in before counting them.
        QTest::qWait(0);
        QCoreApplication::processEvents();

        QCOMPARE(rig.notifier->totalUnread(), 1); // always kept in the feed
        QCOMPARE(rig.toasts.count(), shown ? 1 : 0);
        QCOMPARE(rig.sounds.contains(u"1:notification.wav"_s), shown);
        if (native)
            QTRY_COMPARE(rig.native.size(), 1);
        // A posted notification would have arrived with the toast's sound; wait for the same turn.
        rig.deliver(kPersonal, u"presence_update"_s, {});
        QCOMPARE(rig.native.size(), native ? 1 : 0);
        if (native) {
            QCOMPARE(rig.native.first().title, u"Mentioned"_s);
            QCOMPARE(rig.native.first().body, u"hey"_s);
            QCOMPARE(rig.native.first().type, u"mention"_s);
        }
    }

    void systemToastIsNeverSuppressedNorKept()
    {
        NotificationRig rig;
        rig.signIn(kUser);
        rig.notifier->setOwnStatus(UserStatus::dnd);
        rig.notifier->showToast(u"Reminder: stand-up"_s);
        QCOMPARE(rig.toasts.count(), 1);
        const AppNotification n = rig.toasts.value().first();
        QCOMPARE(n.type, u"system_message"_s);
        QCOMPARE(n.title, u"Server"_s);
        QCOMPARE(n.body, u"Reminder: stand-up"_s);
        QVERIFY(rig.notifier->value().notifications.isEmpty());
        QCOMPARE(rig.sounds, (QStringList{u"1:stop"_s, u"1:notification.wav"_s}));
        rig.deliver(kPersonal, u"presence_update"_s, {});
        QVERIFY(rig.native.isEmpty());
    }

    void channelActivity_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("active");
        QTest::addColumn<CountMap>("counts");
        QTest::addColumn<bool>("serverUnread");

        QTest::newRow("another member writes") << activity(u"c1"_s, u"s1"_s) << QString() << CountMap{{u"c1"_s, 1}} << true;
        QTest::newRow("own message") << activity(u"c1"_s, u"s1"_s, kUser) << QString() << CountMap{} << false;
        QTest::newRow("the channel being read") << activity(u"c1"_s, u"s1"_s) << u"c1"_s << CountMap{} << false;
        QTest::newRow("another channel than the one read") << activity(u"c1"_s, u"s1"_s) << u"c9"_s
                                                          << CountMap{{u"c1"_s, 1}} << true;
        QTest::newRow("no server id") << QJsonObject{{u"channel_id"_s, u"c1"_s}} << QString() << CountMap{} << false;
    }

    void channelActivity()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, active);
        QFETCH(CountMap, counts);
        QFETCH(bool, serverUnread);

        NotificationRig rig;
        rig.signIn(kUser);
        rig.notifier->setServerIds({u"s1"_s});
        rig.watch(u"server:s1"_s);
        if (!active.isEmpty())
            rig.notifier->setActiveChannel(active);
        QSignalSpy changes(rig.notifier.get(), &NotificationsNotifier::stateChanged);
        rig.deliver(u"server:s1"_s, u"channel_activity"_s, payload);

        QCOMPARE(rig.notifier->value().unreadChannelCounts, counts);
        QCOMPARE(rig.notifier->serverHasUnread(u"s1"_s), serverUnread);
        QCOMPARE(rig.notifier->channelUnread(u"c1"_s), counts.value(u"c1"_s));
        QCOMPARE(changes.isEmpty(), counts.isEmpty());
        QVERIFY(rig.notifier->value().notifications.isEmpty());
        QVERIFY(rig.sounds.isEmpty());
    }

    void serverTopicsFollowTheServerList()
    {
        NotificationRig rig;
        rig.signIn(kUser);
        rig.notifier->setServerIds({u"s1"_s, u"s2"_s});
        rig.notifier->setServerIds({u"s2"_s, u"s3"_s});
        QCOMPARE(rig.notifier->joinedServerIds(), (QSet<QString>{u"s2"_s, u"s3"_s}));
        QTRY_COMPARE(rig.peer.framesWith(u"phx_join"_s, u"server:s3"_s).size(), 1);
        QTRY_COMPARE(rig.peer.framesWith(u"phx_leave"_s, u"server:s1"_s).size(), 1);
        QCOMPARE(rig.peer.framesWith(u"phx_join"_s, u"server:s2"_s).size(), 1);

        // A new user starts from nothing and leaves what the old one had joined.
        rig.notifier->setServerChannelUnreads({{u"c1"_s, 2}}, u"s2"_s);
        rig.notifier->setUserId(u"u2"_s);
        QCOMPARE(rig.notifier->value(), NotificationsState{});
        QTRY_COMPARE(rig.peer.framesWith(u"phx_leave"_s, kPersonal).size(), 1);
        QTRY_COMPARE(rig.peer.framesWith(u"phx_join"_s, u"user:u2"_s).size(), 1);
        QCOMPARE(rig.notifier->joinedServerIds(), (QSet<QString>{u"s2"_s, u"s3"_s}));

        rig.notifier->setUserId(QString());
        QVERIFY(rig.notifier->joinedServerIds().isEmpty());
        QTRY_COMPARE(rig.peer.framesWith(u"phx_leave"_s, u"server:s3"_s).size(), 1);
    }

    void seedingKeepsLiveCounts()
    {
        NotificationRig rig;
        rig.signIn(kUser);
        rig.notifier->setServerIds({u"s1"_s});
        rig.watch(u"server:s1"_s);
        rig.notifier->setServerChannelUnreads({{u"c1"_s, 3}, {u"c2"_s, 1}}, u"s1"_s);
        QCOMPARE(rig.notifier->value().unreadChannelCounts, (CountMap{{u"c1"_s, 3}, {u"c2"_s, 1}}));
        rig.deliver(u"server:s1"_s, u"channel_activity"_s, activity(u"c1"_s, u"s1"_s));
        QCOMPARE(rig.notifier->channelUnread(u"c1"_s), 4);

        // A list delivered later is older than what the live events said.
        rig.notifier->setServerChannelUnreads({{u"c1"_s, 2}, {u"c3"_s, 5}}, u"s1"_s);
        QCOMPARE(rig.notifier->value().unreadChannelCounts, (CountMap{{u"c1"_s, 4}, {u"c2"_s, 1}, {u"c3"_s, 5}}));

        // Opening a channel clears it but keeps it known, so a later list does not bring it back.
        rig.notifier->clearChannelUnread(u"c1"_s);
        rig.notifier->setServerChannelUnreads({{u"c1"_s, 2}}, u"s1"_s);
        QCOMPARE(rig.notifier->channelUnread(u"c1"_s), 0);
        QVERIFY(rig.notifier->value().unreadChannelCounts.contains(u"c1"_s));
        QVERIFY(rig.notifier->serverHasUnread(u"s1"_s));
        rig.notifier->clearChannelUnread(u"c2"_s);
        rig.notifier->clearChannelUnread(u"c3"_s);
        QVERIFY(!rig.notifier->serverHasUnread(u"s1"_s));
    }

    // The rail marks a server with unread channels from the start, before it was ever opened.
    void everyServerIsSeededWhenTheListArrives()
    {
        NotificationRig rig;
        rig.signIn(kUser);
        rig.serverUnreads[u"s1"_s] = {{u"c1"_s, 0}, {u"c2"_s, 0}};
        rig.serverUnreads[u"s2"_s] = {{u"c3"_s, 4}, {u"c4"_s, 0}};
        rig.notifier->setServerIds({u"s1"_s, u"s2"_s, u"gone"_s});
        QTRY_COMPARE(rig.serverUnreadAnswered, 3);
        QCoreApplication::processEvents();
        rig.serverUnreadRequests.sort();
        QCOMPARE(rig.serverUnreadRequests, (QStringList{u"gone"_s, u"s1"_s, u"s2"_s}));
        QVERIFY(!rig.notifier->serverHasUnread(u"s1"_s));
        QVERIFY(rig.notifier->serverHasUnread(u"s2"_s));
        QCOMPARE(rig.notifier->channelUnread(u"c3"_s), 4);

        // Live activity on a server never opened marks it too.
        rig.watch(u"server:s1"_s);
        rig.deliver(u"server:s1"_s, u"channel_activity"_s, activity(u"c2"_s, u"s1"_s));
        QVERIFY(rig.notifier->serverHasUnread(u"s1"_s));

        // Seeded channels take part in the reconciliation after a reconnect.
        rig.unreadAnswer = QJsonObject{{u"unread"_s, QJsonObject{{u"c3"_s, 0}, {u"c1"_s, 2}}}};
        rig.reconnect();
        QTRY_COMPARE(rig.unreadAnswered, 1);
        QCoreApplication::processEvents();
        QCOMPARE(rig.unreadRequests.first(), (QStringList{u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s}));
        QVERIFY(!rig.notifier->serverHasUnread(u"s2"_s));
        QCOMPARE(rig.notifier->channelUnread(u"c1"_s), 2);

        // A server joined later is seeded then; an answer for a server already left is dropped.
        rig.serverUnreads[u"s3"_s] = {{u"c5"_s, 1}};
        rig.notifier->setServerIds({u"s1"_s, u"s2"_s, u"s3"_s});
        rig.notifier->setServerIds({u"s1"_s, u"s2"_s});
        QTRY_COMPARE(rig.serverUnreadAnswered, 4);
        QCoreApplication::processEvents();
        QVERIFY(!rig.notifier->serverHasUnread(u"s3"_s));
        QCOMPARE(rig.notifier->channelUnread(u"c5"_s), 0);
    }

    void activeChannel()
    {
        NotificationRig rig;
        rig.signIn(kUser);
        rig.notifier->setActiveChannel(u"c1"_s);
        rig.notifier->clearActiveChannel(u"c2"_s); // another view closing leaves it
        QCOMPARE(rig.notifier->activeChannelIdOrEmpty(), u"c1"_s);
        rig.notifier->clearActiveChannel(u"c1"_s);
        QVERIFY(!rig.notifier->value().activeChannelId);
    }

    void reconciliation_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<CountMap>("channels");
        QTest::addColumn<CountMap>("dms");

        const QStringList all{u"c1"_s, u"c2"_s, u"d1"_s, u"d2"_s};
        const QJsonObject zeros{{u"c1"_s, 0}, {u"d1"_s, 0}, {u"d2"_s, u"4"_s}};
        QTest::newRow("zero kept for a channel, dropped for a conversation")
            << QString() << QJsonValue(QJsonObject{{u"unread"_s, zeros}}) << false << all
            << CountMap{{u"c1"_s, 0}, {u"c2"_s, 3}} << CountMap{{u"d2"_s, 4}};
        QTest::newRow("text counts and junk")
            << QString() << QJsonValue(QJsonObject{{u"unread"_s, QJsonObject{{u"c1"_s, u"7"_s}, {u"c2"_s, true}}}})
            << false << all << CountMap{{u"c1"_s, 7}, {u"c2"_s, 0}} << CountMap{{u"d1"_s, 1}, {u"d2"_s, 1}};
        QTest::newRow("the channel being read is neither asked nor changed")
            << u"c2"_s << QJsonValue(QJsonObject{{u"unread"_s, QJsonObject{{u"c2"_s, 9}, {u"c1"_s, 1}}}}) << false
            << QStringList{u"c1"_s, u"d1"_s, u"d2"_s} << CountMap{{u"c1"_s, 1}, {u"c2"_s, 3}}
            << CountMap{{u"d1"_s, 1}, {u"d2"_s, 1}};
        QTest::newRow("unknown ids ignored, missing ids kept")
            << QString() << QJsonValue(QJsonObject{{u"unread"_s, QJsonObject{{u"zz"_s, 5}}}}) << false << all
            << CountMap{{u"c1"_s, 2}, {u"c2"_s, 3}} << CountMap{{u"d1"_s, 1}, {u"d2"_s, 1}};
        QTest::newRow("answer without unread") << QString() << QJsonValue(QJsonObject{}) << false << all
            << CountMap{{u"c1"_s, 2}, {u"c2"_s, 3}} << CountMap{{u"d1"_s, 1}, {u"d2"_s, 1}};
        QTest::newRow("request fails") << QString() << QJsonValue() << true << all
            << CountMap{{u"c1"_s, 2}, {u"c2"_s, 3}} << CountMap{{u"d1"_s, 1}, {u"d2"_s, 1}};
    }

    void reconciliation()
    {
        QFETCH(QString, active);
        QFETCH(QJsonValue, answer);
        QFETCH(bool, fails);
        QFETCH(QStringList, asked);
        QFETCH(CountMap, channels);
        QFETCH(CountMap, dms);

        NotificationRig rig;
        rig.signIn(kUser);
        rig.notifier->setServerChannelUnreads({{u"c1"_s, 2}, {u"c2"_s, 3}}, u"s1"_s);
        rig.deliver(kPersonal, u"new_dm_message"_s, {{u"channel_id"_s, u"d1"_s}});
        rig.deliver(kPersonal, u"new_dm_message"_s, {{u"channel_id"_s, u"d2"_s}});
        if (!active.isEmpty())
            rig.notifier->setActiveChannel(active);
        rig.unreadAnswer = answer;
        rig.unreadFails = fails;

        rig.reconnect();
        QTRY_COMPARE(rig.unreadAnswered, 1);
        QCoreApplication::processEvents();
        QCOMPARE(rig.unreadRequests, QList<QStringList>{asked});
        QCOMPARE(rig.notifier->value().unreadChannelCounts, channels);
        QCOMPARE(rig.notifier->value().unreadDmCounts, dms);
    }

    void toastRoutes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("target");
        const QVariantMap withChannel{{u"channel_id"_s, u"c7"_s}};
        QTest::newRow("direct message") << u"new_dm_message"_s << withChannel << u"/dm/c7"_s;
        QTest::newRow("direct message without conversation") << u"new_dm_message"_s << QVariantMap{} << QString();
        QTest::newRow("friend request") << u"friend_request"_s << withChannel << u"/home"_s;
        QTest::newRow("friend accepted") << u"friend_accepted"_s << QVariantMap{} << u"/home"_s;
        QTest::newRow("mention") << u"mention"_s << withChannel << u"/channel/c7"_s;
        QTest::newRow("mention without channel") << u"mention"_s << QVariantMap{} << QString();
        QTest::newRow("system message") << u"system_message"_s << withChannel << QString();
    }

    void toastRoutes()
    {
        QFETCH(QString, type);
        QFETCH(QVariantMap, payload);
        QFETCH(QString, target);
        QCOMPARE(NotificationLook::routeFor(type, payload), target);
    }

    void badgeLabel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::newRow("five") << 5 << u"5"_s;
        QTest::newRow("ninety-nine") << 99 << u"99"_s;
        QTest::newRow("hundred") << 100 << u"99+"_s;
    }

    void badgeLabel()
    {
        QFETCH(int, count);
        QFETCH(QString, label);
        QCOMPARE(NotificationLook::badgeLabel(count), label);
    }

    void nothingToReconcileAsksNothing()
    {
        NotificationRig rig;
        rig.signIn(kUser);
        rig.reconnect();
        QCoreApplication::processEvents();
        QVERIFY(rig.unreadRequests.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNotificationsNotifier)
#include "tst_notifications_notifier.moc"

/*
 * Runs the notification store of one signed-in user against a real backend process, while a second
 * user supplies the traffic over REST. A posted message travels through the server and the
 * realtime socket into the store, and the tests read the outcome from its counts, the toast queue,
 * the recorded sounds and a fake desktop server on a private bus. signIn has to come before watch,
 * which needs the REST client, the token and the user id, and watch before observe and open.
 * Reconnecting runs on a manual clock, so a retry happens only when a test moves the time forward.
 */
#include "core/network/api_client.h"
#include "core/network/manual_clock.h"
#include "core/network/realtime_manager.h"
#include "core/network/socket_address.h"
#include "core/platform/fake_notification_server.h"
#include "core/platform/key_value_store.h"
#include "core/platform/native_notification_service.h"
#include "core/platform/notification_sound_service.h"
#include "core/settings/prefs_controller.h"
#include "core/storage/token_storage.h"
#include "features/notifications/domain/notifications_notifier.h"
#include "features/notifications/domain/toast_queue_notifier.h"
#include "features/notifications/notification_rig.h"
#include "support/coro_wait.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The reference backend as a child process on a loopback port.
class Backend {
public:
    explicit Backend(QString dataDir) : m_dataDir(std::move(dataDir)) {}
    ~Backend() { stop(); }

    // Port 0 leaves the choice to the system, so the real address is read back from the line the
    // server prints once it listens. The 20 seconds apply to each wait for output, not to the
    // whole start; silence for that long, or an exit without that line, gives false.
    bool start(int port = 0)
    {
        const QString source = qEnvironmentVariable("OSTREL_SOURCE_DIR");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(u"/usr/bin/python3"_s, {source + u"/backend/server.py"_s, u"--host"_s, u"127.0.0.1"_s,
                                                u"--port"_s, QString::number(port), u"--data-dir"_s, m_dataDir,
                                                u"--demo"_s});
        // The line may arrive in pieces, so the output is collected and searched again after each
        // read. A match counts only when its newline is there too, otherwise the address could be
        // cut short.
        QByteArray seen;
        while (m_process.waitForReadyRead(20000)) {
            seen += m_process.readAllStandardOutput();
            const qsizetype at = seen.indexOf("OSTREL_BACKEND_LISTENING ");
            const qsizetype end = seen.indexOf('\n', at);
            if (at >= 0 && end > at) {
                // The marker with its trailing space is 25 characters long. With the marker at 0
                // and the newline at 46, the 21 characters from 25 on are the address.
                m_base = QString::fromUtf8(seen.mid(at + 25, end - at - 25)).trimmed();
                return true;
            }
        }
        return false;
    }
    // Asks the process to end, and kills it if it is still there after 10 seconds. The last wait
    // lets QProcess register the exit, so start can be called again on the same object. A second
    // call returns at once, which lets the destructor follow an explicit stop.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QString base() const { return m_base; }
    int port() const { return QUrl(m_base).port(); }

private:
    QString m_dataDir;
    QProcess m_process;
    QString m_base;
};

// The path and the query are taken by value because they must live in the coroutine while it is
// suspended; references to the caller's temporaries would dangle. The api pointer has to stay
// valid until the task ends.
QCoro::Task<QJsonValue> fetchData(ApiClient *api, QString path, QVariantMap query)
{
    const ApiResponse response = co_await api->get(std::move(path), std::move(query));
    co_return response.data;
}

// One signed-in user: REST client, and, for the watching user, the realtime socket with the
// notification store and its services.
struct Client {
    // Declared first because prefs and tokens are built on it; members are destroyed in reverse
    // order, so it also outlives them.
    MemoryStore store;
    PrefsController prefs{store};
    TokenStorage tokens{std::make_unique<MemorySecretStore>(), store};
    std::unique_ptr<ApiClient> api;
    QString userId;
    QString accessToken;

    ManualClock clock; // the realtime back-off runs only when the test moves it
    std::unique_ptr<RealtimeManager> realtime;
    ToastQueueNotifier toasts;
    QStringList sounds;
    std::unique_ptr<NotificationSoundService> soundService;
    std::unique_ptr<NativeNotificationService> native;
    std::unique_ptr<NotificationsNotifier> notifier;
    QStringList joinedTopics;
    QStringList seen;
    QList<std::function<void()>> unsubscribers;

    // The observers' handlers write to joinedTopics and seen, so they are unsubscribed while both
    // lists and the realtime manager still exist. The store goes next, before the services it was
    // built from.
    ~Client()
    {
        for (auto &u : unsubscribers)
            u();
        notifier.reset();
    }

    // Logs in and keeps the token twice: in accessToken for the socket, and in the token storage
    // the REST client was built on. A reply without the expected fields leaves the strings empty,
    // which shows up as an empty userId.
    void signIn(const QString &base, const QString &email)
    {
        ApiClient::Options options;
        options.baseUrl = QUrl(base + u"/api"_s);
        api = std::make_unique<ApiClient>(options, tokens, [] {});
        const ApiResponse r = awaitTask(api->post(u"/auth/login"_s, QJsonObject{{u"email"_s, email},
                                                                                {u"password"_s, u"ostrel-demo"_s}}));
        const QJsonObject body = r.data.toObject();
        accessToken = body.value(u"access_token"_s).toString();
        userId = body.value(u"user"_s).toObject().value(u"id"_s).toString();
        awaitTask(tokens.saveTokens(accessToken, body.value(u"refresh_token"_s).toString()));
    }

    // Builds the store from the bottom up, since each service must exist before it is handed to
    // the notifier. Call it once, after signIn.
    void watch(const QString &base, std::unique_ptr<NotificationCenter> center)
    {
        prefs.load();
        // The token is handed over as a callback, so the value is read from accessToken when it is
        // asked for and not fixed here.
        realtime = std::make_unique<RealtimeManager>(websocketBaseFor(base), [this] { return accessToken; }, clock);
        // The players write to sounds instead of making noise, and their entries carry the prefix
        // n, as in n:stop.
        soundService = std::make_unique<NotificationSoundService>(store, [this] {
            return std::make_unique<RecordingPlayer>(&sounds, u"n"_s);
        });
        native = std::make_unique<NativeNotificationService>(std::move(center));
        native->init();
        // The lambda holds a plain pointer to the REST client. That works because api is declared
        // before notifier and is therefore destroyed after it.
        ApiClient *client = api.get();
        notifier = std::make_unique<NotificationsNotifier>(NotificationsNotifier::Services{
            *realtime, prefs, toasts, *soundService, *native, [client](QStringList ids) {
                // The ids go out as one comma-separated parameter: a and b become "a,b".
                return fetchData(client, u"/channels/unread"_s, {{u"channel_ids"_s, ids.join(u',')}});
            },
            {}});
        realtime->connect();
        notifier->setUserId(userId);
    }

    // Records joins and events after the store's own handlers ran.
    void observe(const QString &topic)
    {
        // A phx_reply with status ok is taken as a successful join. Replies are also added to
        // seen, so a test that counts events has to count by name.
        unsubscribers << realtime->subscribe(topic, [this, topic](const RealtimeFrame &f) {
            if (f.event == u"phx_reply"_s && f.payload.value(u"status"_s).toString() == u"ok"_s)
                joinedTopics << topic;
            seen << f.event;
        });
    }

    QJsonObject get(const QString &path) { return awaitTask(api->get(path)).data.toObject(); }
    void post(const QString &path, const QJsonObject &body) { awaitTask(api->post(path, body)); }

    // What the channel store does when the user opens a channel.
    void open(const QString &channelId)
    {
        // Both kinds of count are cleared because only an id is known here, not whether it is a
        // channel or a direct message. The final post tells the server as well; without it, counts
        // fetched later would bring the old messages back as unread.
        notifier->clearChannelUnread(channelId);
        notifier->clearDmUnread(channelId);
        notifier->setActiveChannel(channelId);
        post(u"/channels/%1/ack"_s.arg(channelId), {});
    }
};

} // namespace

class TestNotificationsEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void unreadMentionsAcknowledgeAndReconnect()
    {
        PrivateBus bus;
        if (!bus.isUp())
            QSKIP("dbus-daemon is not available");
        FakeNotificationServer desktop;
        QVERIFY(desktop.registerOn(bus.connect(u"desktop"_s)));

        QTemporaryDir dataDir;
        // Declared after the data directory and before the clients, so that on leaving the test
        // the clients go first, then the server process, and its files last.
        Backend backend(dataDir.path());
        QVERIFY(backend.start());

        Client alice;
        Client bob;
        alice.signIn(backend.base(), u"alice@demo.ostrel.test"_s);
        bob.signIn(backend.base(), u"bob@demo.ostrel.test"_s);
        QVERIFY(!alice.userId.isEmpty() && !bob.userId.isEmpty());

        // The server list and one server's channel tree, as the sidebars would load them.
        QString hq;
        QStringList serverIds;
        for (const QJsonValue &s : alice.get(u"/servers"_s).value(u"servers"_s).toArray()) {
            serverIds << s[u"id"_s].toString();
            if (s[u"name"_s].toString() == u"Ostrel HQ"_s)
                hq = s[u"id"_s].toString();
        }
        QVERIFY(!hq.isEmpty());
        QString general;
        QString other;
        QHash<QString, int> seeded;
        for (const QJsonValue &category : alice.get(u"/servers/%1/channels"_s.arg(hq)).value(u"categories"_s).toArray()) {
            for (const QJsonValue &c : category[u"channels"_s].toArray()) {
                const QString id = c[u"id"_s].toString();
                if (c[u"type"_s].toString() != u"text"_s)
                    continue;
                // One channel is found by its name, and the first other text channel serves as the
                // second, so the test can tell a plain message from a mention by where it lands.
                if (c[u"name"_s].toString() == u"general"_s)
                    general = id;
                else if (other.isEmpty())
                    other = id;
                // Only positive counts are kept, so a lookup of a channel that is missing here
                // yields 0.
                if (c[u"unread_count"_s].toInt() > 0)
                    seeded.insert(id, c[u"unread_count"_s].toInt());
            }
        }
        QVERIFY(!general.isEmpty() && !other.isEmpty());

        alice.watch(backend.base(), std::make_unique<FreedesktopNotificationCenter>(bus.connect(u"alice"_s)));
        alice.observe(u"user:"_s + alice.userId);
        alice.observe(u"server:"_s + hq);
        alice.notifier->setServerIds(serverIds);
        alice.notifier->setServerChannelUnreads(seeded, hq);
        const int seededGeneral = seeded.value(general);
        // Both joins must be confirmed before Bob writes, because an event sent earlier would not
        // reach this socket and the waits below would time out.
        QTRY_VERIFY(alice.joinedTopics.contains(u"server:"_s + hq) && alice.joinedTopics.contains(u"user:"_s + alice.userId));

        // Bob writes where Alice is not reading.
        bob.post(u"/channels/%1/messages"_s.arg(general), {{u"content"_s, u"anyone around?"_s}});
        // The demo data may already hold unread messages, so the expected number is relative: 3
        // seeded messages would make it 4.
        QTRY_COMPARE(alice.notifier->channelUnread(general), seededGeneral + 1);
        QVERIFY(alice.notifier->serverHasUnread(hq));
        QVERIFY(alice.toasts.value().isEmpty());

        // Bob mentions Alice: toast, sound and a notification on the desktop.
        bob.post(u"/channels/%1/messages"_s.arg(other), {{u"content"_s, u"@alice can you review?"_s}});
        QTRY_COMPARE(alice.toasts.count(), 1);
        const AppNotification toast = alice.toasts.value().first();
        QCOMPARE(toast.type, u"mention"_s);
        QVERIFY(toast.body.contains(u"can you review?"_s));
        QCOMPARE(toast.payload.value(u"channel_id"_s).toString(), other);
        // The player is stopped before it plays. Comparing the whole list also shows that the
        // earlier plain message made no sound.
        QCOMPARE(alice.sounds, (QStringList{u"n:stop"_s, u"n:notification.wav"_s}));
        // The notice crosses the bus to another connection, so it can arrive later than the toast.
        QTRY_COMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown.first().summary, u"Mentioned"_s);
        QCOMPARE(desktop.shown.first().body, toast.body);
        // The exact 1 relies on the demo data leaving this channel without unread messages.
        QTRY_COMPARE(alice.notifier->channelUnread(other), 1);

        // Alice opens both channels: the counts clear, and what Bob writes in the open one is not counted.
        alice.open(general);
        alice.open(other);
        QCOMPARE(alice.notifier->channelUnread(general), 0);
        QCOMPARE(alice.notifier->channelUnread(other), 0);
        QVERIFY(!alice.notifier->serverHasUnread(hq));
        // A count that stays at 0 proves nothing until the message has arrived, so the test waits
        // for one more channel_activity event than before and checks the count afterwards.
        const int activityBefore = int(alice.seen.count(u"channel_activity"_s));
        bob.post(u"/channels/%1/messages"_s.arg(other), {{u"content"_s, u"thanks"_s}});
        QTRY_VERIFY(alice.seen.count(u"channel_activity"_s) > activityBefore);
        QCOMPARE(alice.notifier->channelUnread(other), 0);
        // The open channel's store acknowledges what arrives while it is shown.
        alice.post(u"/channels/%1/ack"_s.arg(other), {});
        alice.notifier->clearActiveChannel(other);

        // The backend goes away and comes back on the same address with the same data. Bob writes
        // twice while Alice's client still waits to reconnect: the events are lost to her, the
        // counts are not.
        const int port = backend.port();
        backend.stop();
        // The manual clock holds the client in this state: its back-off cannot run out while the
        // server restarts and Bob writes.
        QTRY_VERIFY(alice.realtime->state() == ConnectionState::reconnecting);
        // The same port is needed because both clients keep the address they were given at
        // sign-in.
        QVERIFY(backend.start(port));
        bob.post(u"/channels/%1/messages"_s.arg(general), {{u"content"_s, u"back online"_s}});
        bob.post(u"/channels/%1/messages"_s.arg(general), {{u"content"_s, u"still there?"_s}});
        QCOMPARE(alice.notifier->channelUnread(general), 0);
        // Each round moves the back-off by 30 seconds and then gives the real connection up to 3
        // seconds. Six rounds cover 180 seconds of back-off in at most about 18 seconds of real
        // waiting.
        for (int i = 0; i < 6 && alice.realtime->state() != ConnectionState::connected; ++i) {
            alice.clock.advance(30s);
            (void)QTest::qWaitFor([&] { return alice.realtime->state() == ConnectionState::connected; }, 3000);
        }
        QCOMPARE(alice.realtime->state(), ConnectionState::connected);
        // Alice acknowledged this channel when she opened it, so the server's own count is just
        // the two messages written while she was away.
        QTRY_COMPARE(alice.notifier->channelUnread(general), 2);
        QVERIFY(alice.notifier->serverHasUnread(hq));
        // A channel the backend reports as read keeps an explicit zero.
        QVERIFY(alice.notifier->value().unreadChannelCounts.contains(other));
        // This stays 0 because the last message here was acknowledged before the server stopped.
        QCOMPARE(alice.notifier->channelUnread(other), 0);
    }

    // A muted server's mention is kept in the feed and counted, but raises no toast, sound or
    // desktop notice; unmuted, the next one does.
    void mutedServerStaysQuiet()
    {
        PrivateBus bus;
        if (!bus.isUp())
            QSKIP("dbus-daemon is not available");
        FakeNotificationServer desktop;
        QVERIFY(desktop.registerOn(bus.connect(u"desktop"_s)));

        QTemporaryDir dataDir;
        Backend backend(dataDir.path());
        QVERIFY(backend.start());
        Client alice;
        Client bob;
        alice.signIn(backend.base(), u"alice@demo.ostrel.test"_s);
        bob.signIn(backend.base(), u"bob@demo.ostrel.test"_s);

        QString hq;
        QStringList serverIds;
        for (const QJsonValue &s : alice.get(u"/servers"_s).value(u"servers"_s).toArray()) {
            serverIds << s[u"id"_s].toString();
            if (s[u"name"_s].toString() == u"Ostrel HQ"_s)
                hq = s[u"id"_s].toString();
        }
        QString channel;
        for (const QJsonValue &category : alice.get(u"/servers/%1/channels"_s.arg(hq)).value(u"categories"_s).toArray()) {
            for (const QJsonValue &c : category[u"channels"_s].toArray()) {
                if (channel.isEmpty() && c[u"type"_s].toString() == u"text"_s)
                    channel = c[u"id"_s].toString();
            }
        }
        QVERIFY(!hq.isEmpty() && !channel.isEmpty());

        alice.watch(backend.base(), std::make_unique<FreedesktopNotificationCenter>(bus.connect(u"alice"_s)));
        // The list holds server ids. It is set before Bob writes, and the same key is emptied
        // later to lift the mute.
        const Pref muted{u"notifications.muted_servers"_s, QStringList{}};
        alice.prefs.set(muted, QStringList{hq});
        alice.observe(u"user:"_s + alice.userId);
        alice.observe(u"server:"_s + hq);
        alice.notifier->setServerIds(serverIds);
        QTRY_VERIFY(alice.joinedTopics.contains(u"server:"_s + hq) && alice.joinedTopics.contains(u"user:"_s + alice.userId));

        bob.post(u"/channels/%1/messages"_s.arg(channel), {{u"content"_s, u"@alice quiet please"_s}});
        QTRY_COMPARE(alice.notifier->value().notifications.size(), 1);
        // A lower bound is enough, because the channel was chosen without looking at the unread
        // messages it already had.
        QTRY_VERIFY(alice.notifier->channelUnread(channel) >= 1);
        // Something that must not happen cannot be waited for, so a late toast, sound or notice
        // gets 300 ms to show up before the checks.
        QTest::qWait(300);
        QVERIFY(alice.toasts.value().isEmpty());
        // Only the notification sound itself is ruled out; a recorded stop would be harmless.
        QVERIFY(!alice.sounds.contains(u"n:notification.wav"_s));
        QVERIFY(desktop.shown.isEmpty());

        alice.prefs.set(muted, QStringList{});
        bob.post(u"/channels/%1/messages"_s.arg(channel), {{u"content"_s, u"@alice now loud"_s}});
        // Exactly one toast means the mention from the muted time was not shown afterwards.
        QTRY_COMPARE(alice.toasts.count(), 1);
        QVERIFY(alice.toasts.value().first().body.contains(u"now loud"_s));
        QTRY_COMPARE(desktop.shown.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNotificationsEndToEnd)
#include "tst_notifications_e2e.moc"

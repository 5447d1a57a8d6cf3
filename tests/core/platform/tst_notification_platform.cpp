#include "core/platform/key_value_store.h"
#include "core/platform/native_notification_service.h"
#include "core/platform/notification_sound_service.h"
#include "fake_notification_server.h"
#include "features/notifications/notification_rig.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Collects every log line while alive.
QStringList g_log;
// Runs as Qt's message handler, so while it is installed messages go to g_log and not to the test
// output. g_log outlives a test, which is why each user clears it before installing the handler.
void capture(QtMsgType, const QMessageLogContext &, const QString &message) { g_log << message; }
} // namespace

class TestNotificationPlatform : public QObject {
    Q_OBJECT

private slots:
    void soundsFollowTheStore_data()
    {
        QTest::addColumn<QVariant>("notificationSetting"); // invalid: absent
        QTest::addColumn<QVariant>("voiceSetting");
        QTest::addColumn<QStringList>("played");

        // Entries read "player:action". Player 1 serves notifications and player 2 both voice
        // sounds, and a stop precedes each sound, so a new one cuts off what that player still had
        // running.
        const QStringList all{u"1:stop"_s, u"1:notification.wav"_s, u"2:stop"_s, u"2:voice_join.wav"_s,
                              u"2:stop"_s, u"2:voice_leave.wav"_s};
        QTest::newRow("absent counts as on") << QVariant() << QVariant() << all;
        QTest::newRow("both on") << QVariant(true) << QVariant(true) << all;
        // With notifications off the voice player is number 1, which proves that players are made
        // on first use: one created for notifications up front would have taken that number.
        QTest::newRow("notifications off")
            << QVariant(false) << QVariant(true)
            << QStringList{u"1:stop"_s, u"1:voice_join.wav"_s, u"1:stop"_s, u"1:voice_leave.wav"_s};
        QTest::newRow("voice off") << QVariant(true) << QVariant(false)
                                   << QStringList{u"1:stop"_s, u"1:notification.wav"_s};
        // Only a stored boolean false silences a sound. The text "no" and the integer 0 are not
        // converted to false.
        QTest::newRow("a value of another kind counts as on") << QVariant(u"no"_s) << QVariant(qint64(0)) << all;
    }

    void soundsFollowTheStore()
    {
        QFETCH(QVariant, notificationSetting);
        QFETCH(QVariant, voiceSetting);
        QFETCH(QStringList, played);
        MemoryStore store;
        // An invalid QVariant stands for a missing key, so nothing is written for it.
        if (notificationSetting.isValid())
            store.setValue(u"notification_sounds"_s, notificationSetting);
        if (voiceSetting.isValid())
            store.setValue(u"voice_sounds"_s, voiceSetting);
        QStringList log;
        int players = 0;
        NotificationSoundService service(store, [&] {
            // Numbers the players in the order the service asks for them, starting at 1.
            return std::make_unique<RecordingPlayer>(&log, QString::number(++players));
        });
        service.playNotification();
        service.playVoiceJoin();
        service.playVoiceLeave();
        QCOMPARE(log, played);
    }

    void soundSettingIsReadOnEveryCall()
    {
        MemoryStore store;
        QStringList log;
        NotificationSoundService service(store, [&] { return std::make_unique<RecordingPlayer>(&log, u"n"_s); });
        service.playNotification();
        store.setValue(u"notification_sounds"_s, false);
        service.playNotification();
        // One entry after two calls: the second call saw the new value, although the service was
        // built before the store changed.
        QCOMPARE(log.count(u"n:notification.wav"_s), 1);
    }

    void nativeShowWaitsForInit_data()
    {
        QTest::addColumn<QString>("initError");
        QTest::addColumn<int>("posted");
        // Three notifications are shown but two are posted, because the one sent before init() is
        // dropped.
        QTest::newRow("ready") << QString() << 2;
        QTest::newRow("refused") << u"no service"_s << 0;
    }

    void nativeShowWaitsForInit()
    {
        QFETCH(QString, initError);
        QFETCH(int, posted);
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        QList<NativeNotification> sink;
        NativeNotificationService service(std::make_unique<FakeNotificationCenter>(&sink, initError));
        service.show(u"before"_s, u"mention"_s, u"Mentioned"_s); // before init: nobody asked the centre yet
        service.init();
        // The centre may not have answered yet. A notification shown in this gap is not lost: it
        // is posted first if the centre turns out ready, and dropped if init fails.
        service.show(u"during"_s, u"mention"_s, u"Mentioned"_s);
        // Either outcome ends the wait. In the refused row the awaited line is
        // "[NativeNotification] init failed: no service".
        QTRY_COMPARE(service.isReady() || g_log.contains(u"[NativeNotification] init failed: "_s + initError), true);
        service.show(u"after"_s, u"friend_request"_s, u"Friend Request"_s);
        // Gives late posts time to arrive, so that a surplus one would be counted too.
        QTest::qWait(10);
        qInstallMessageHandler(previous);
        QCOMPARE(sink.size(), posted);
        if (posted) {
            QCOMPARE(sink.at(0).body, u"during"_s);
            QCOMPARE(sink.at(1).type, u"friend_request"_s);
            QVERIFY(sink.at(1).id < 100000);
        }
    }

    void freedesktopOnAPrivateBus()
    {
        PrivateBus bus;
        if (!bus.isUp())
            QSKIP("dbus-daemon is not available");
        FakeNotificationServer server;
        QVERIFY(server.registerOn(bus.connect(u"server"_s)));
        // Client and server hold separately named connections to the same daemon, so the call
        // really crosses the bus.
        NativeNotificationService service(std::make_unique<FreedesktopNotificationCenter>(bus.connect(u"client"_s)));
        service.init();
        service.show(u"Bob mentioned you"_s, u"mention"_s, u"Mentioned"_s);
        // The call only arrives while the event loop runs, which QTRY_COMPARE takes care of.
        QTRY_COMPARE(server.shown.size(), 1);
        QVERIFY(service.isReady());
        QCOMPARE(server.shown.first().appName, u"Ostrel"_s);
        QCOMPARE(server.shown.first().summary, u"Mentioned"_s);
        QCOMPARE(server.shown.first().body, u"Bob mentioned you"_s);
        QCOMPARE(server.shown.first().hints.value(u"x-ostrel-type"_s).toString(), u"mention"_s);
    }

    void freedesktopWithoutAServiceFailsQuietly()
    {
        PrivateBus bus;
        if (!bus.isUp())
            QSKIP("dbus-daemon is not available");
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        // The bus works but nobody owns the notification service on it, unlike the next test,
        // where the connection itself fails.
        NativeNotificationService service(std::make_unique<FreedesktopNotificationCenter>(bus.connect(u"lonely"_s)));
        service.init();
        service.show(u"x"_s, u"mention"_s, u"Mentioned"_s);
        // Only the prefix is compared, which leaves the wording of the reason open.
        QTRY_VERIFY(std::any_of(g_log.cbegin(), g_log.cend(),
                                [](const QString &l) { return l.startsWith(u"[NativeNotification] init failed: "_s); }));
        qInstallMessageHandler(previous);
        QVERIFY(!service.isReady());
    }

    void noBusAtAll()
    {
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        NativeNotificationService service(std::make_unique<FreedesktopNotificationCenter>(
            QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"none"_s)));
        service.init();
        QTRY_VERIFY(std::any_of(g_log.cbegin(), g_log.cend(),
                                [](const QString &l) { return l.startsWith(u"[NativeNotification] init failed: "_s); }));
        qInstallMessageHandler(previous);
        QVERIFY(!service.isReady());
    }
};

QTEST_GUILESS_MAIN(TestNotificationPlatform)
#include "tst_notification_platform.moc"

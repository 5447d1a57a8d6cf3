/*
 * Runs a microphone test against a fake engine and a scripted level stream, and checks what it
 * opens, reports and releases. The rig registers the stream in the process-wide platform services
 * and gives its engine to the voice module. A test calls run(), pushes levels through the captured
 * sink and reads the result on the MicrophoneTest object. The rig is built first and has to
 * outlive that object, because the stream and the engine write into the rig's fields.
 */
#include "core/platform/event_channel.h"
#include "core/platform/platform_services.h"
#include "features/servers/server_rig.h"
#include "features/voice/domain/microphone_test.h"
#include "features/voice/domain/voice_module.h"
#include "features/voice/fake_media_room.h"

#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Stands in for the host's level stream: remembers its sink so a test can speak through it.
struct ScriptedLevels final : EventStreamHandler {
    // These point at fields of the rig, since the handler itself is handed over to the channel and
    // the test keeps no pointer to it.
    EventSink **sink;
    int *listens;
    int *cancels;
    ScriptedLevels(EventSink **s, int *l, int *c)
        : sink(s)
        , listens(l)
        , cancels(c)
    {
    }
    void onListen(EventSink *given) override
    {
        *sink = given;
        ++*listens;
    }
    void onCancel() override
    {
        *sink = nullptr;
        ++*cancels;
    }
};

struct MicRig {
    ServerRig server;
    FakeMediaEngine engine;
    VoiceModule module{*server.api, nullptr, server.preferences, [this](QString *) { return &engine; }};
    EventSink *sink = nullptr;
    int listens = 0;
    int cancels = 0;

    MicRig()
    {
        // The services are one shared instance, so channels left from before are removed before
        // this rig registers its own.
        PlatformServices::instance().clear();
        PlatformServices::instance().registerEventChannel(std::make_unique<EventChannel>(
            MicrophoneTest::channelName, std::make_unique<ScriptedLevels>(&sink, &listens, &cancels)));
    }
    ~MicRig() { PlatformServices::instance().clear(); }
};

} // namespace

class TestMicrophoneTest : public QObject {
    Q_OBJECT

private slots:
    void levelsFlowWhileTesting_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<std::optional<QString>>("opened");

        QTest::newRow("chosen device") << u"usb-1"_s << std::optional<QString>(u"usb-1"_s);
        // The word "default" and an empty id both mean no particular device, so the engine must be
        // given no device id.
        QTest::newRow("default") << u"default"_s << std::optional<QString>();
        QTest::newRow("none") << QString() << std::optional<QString>();
    }
    void levelsFlowWhileTesting()
    {
        QFETCH(QString, device);
        QFETCH(std::optional<QString>, opened);

        MicRig rig;
        rig.module.settings()->setProcessing(AudioProcessing::noiseSuppression, false);
        MicrophoneTest test;
        awaitTask(test.run(device));
        QVERIFY(test.testing());
        QCOMPARE(rig.engine.openedMicrophones.size(), 1);
        QCOMPARE(rig.engine.openedMicrophones[0].deviceId, opened);
        QVERIFY(!rig.engine.openedMicrophones[0].noiseSuppression);
        QVERIFY(rig.engine.openedMicrophones[0].echoCancellation);
        QCOMPARE(rig.listens, 1);

        QVERIFY(rig.sink);
        rig.sink->success(0.4);
        QCOMPARE(test.level(), 0.4);
        // Levels are held to 0..1: 1.7 becomes 1.0 and -0.2 becomes 0.0.
        rig.sink->success(1.7);
        QCOMPARE(test.level(), 1.0);
        rig.sink->success(-0.2);
        QCOMPARE(test.level(), 0.0);
        // Leaves a level other than zero, so the zero after stop() shows a reset and not the
        // clamped -0.2.
        rig.sink->success(0.3);
        rig.sink->error(u"ENGINE_START_FAILED"_s, u"no input"_s); // logged, the test goes on
        QVERIFY(test.testing());

        test.stop();
        QVERIFY(!test.testing());
        QCOMPARE(test.level(), 0.0);
        QVERIFY(rig.engine.lastMicrophoneStopped);
        QCOMPARE(rig.cancels, 1);
        QVERIFY(!rig.sink);
        test.stop(); // twice is harmless
        QCOMPARE(rig.cancels, 1);

        // A new test listens afresh.
        awaitTask(test.run(device));
        QCOMPARE(rig.listens, 2);
    }

    void openingFailureIsReported()
    {
        MicRig rig;
        rig.engine.microphoneError = u"NotAllowedError: permission denied"_s;
        MicrophoneTest test;
        QSignalSpy failed(&test, &MicrophoneTest::failed);
        // Has to be announced before run(); the test also fails if this warning never appears.
        QTest::ignoreMessage(QtWarningMsg, "[MicTest] FAILED: NotAllowedError: permission denied");
        awaitTask(test.run(u"usb-1"_s));
        QVERIFY(!test.testing());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), u"Could not open the microphone: NotAllowedError: permission denied"_s);
        // The level stream is not listened to when the microphone could not be opened.
        QCOMPARE(rig.listens, 0);
    }

    void goingAwayClosesTheMicrophone()
    {
        MicRig rig;
        {
            // The object is destroyed here without a call to stop(), while the rig stays to be
            // asked. The fake stream raises its flag only in stop(), so the destruction must have
            // led there.
            MicrophoneTest test;
            awaitTask(test.run(QString()));
        }
        QVERIFY(rig.engine.lastMicrophoneStopped);
        QCOMPARE(rig.cancels, 1);
    }
};

QTEST_GUILESS_MAIN(TestMicrophoneTest)
#include "tst_microphone_test.moc"

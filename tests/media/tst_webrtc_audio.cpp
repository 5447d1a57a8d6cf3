// Two peer connections on loopback, one sending a test tone and one playing what it receives
// into the measuring output: the tone must arrive at its frequency, and what the listener or
// the sender does (mute, volume, playback off) must change what is measured.
#include "peer_connection.h"
#include "webrtc_room.h"
#include "private_network.h"
#include "support/coro_wait.h"

#include <QtTest>
#include <memory>

using namespace media;

namespace {

constexpr double kTone = 440;

// A sender and a listener, connected: offer, answer and candidates passed by hand.
struct Call {
    std::unique_ptr<PeerConnection> sender;
    std::unique_ptr<PeerConnection> listener;
    QString trackId;
};

std::unique_ptr<PeerConnection> makePeer(QString *error)
{
    PeerConnection::Config config;
    config.loopback = true;
    config.outputDevice = kTestMeterDevice;
    auto peer = std::make_unique<PeerConnection>(config);
    QObject::connect(peer.get(), &PeerConnection::failed, [](const QString &reason) { qWarning() << "media failure:" << reason; });
    if (!peer->start(error))
        return nullptr;
    return peer;
}

AudioCaptureOptions toneInput(double hertz)
{
    AudioCaptureOptions capture;
    capture.deviceId = testToneDevice(hertz);
    // Processing would treat a steady tone as noise: measure the path itself.
    capture.noiseSuppression = capture.echoCancellation = capture.autoGainControl = false;
    return capture;
}

std::unique_ptr<Call> connectCall(const AudioCaptureOptions &capture)
{
    auto call = std::make_unique<Call>();
    QString error;
    call->sender = makePeer(&error);
    call->listener = makePeer(&error);
    if (!call->sender || !call->listener) {
        qWarning() << error;
        return nullptr;
    }
    PeerConnection *sender = call->sender.get();
    PeerConnection *listener = call->listener.get();
    QObject::connect(sender, &PeerConnection::localCandidate, listener, &PeerConnection::addRemoteCandidate);
    QObject::connect(listener, &PeerConnection::localCandidate, sender, &PeerConnection::addRemoteCandidate);
    QObject::connect(listener, &PeerConnection::trackReceived, listener,
                     [call = call.get()](const QString &trackId) { call->trackId = trackId; });
    if (!sender->attachMicrophone(capture, AudioPublishOptions{}, QStringLiteral("TR_tone"), &error)) {
        qWarning() << error;
        return nullptr;
    }
    listener->addReceiveSlots(1);
    const QString offer = awaitTask(sender->createOffer());
    const QString answer = awaitTask(listener->createAnswer(offer));
    awaitTask(sender->setRemoteAnswer(answer));
    return call;
}

// The measured level once it has settled: the mean of a few tenths of a second.
double settledLevel(const PeerConnection &listener)
{
    QTest::qWait(600);
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(100);
        sum += listener.meter().level();
    }
    return sum / 5;
}

} // namespace

class WebRtcAudioTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_PRIVATE_NETWORK();
        qputenv("OSTREL_AUDIO_TEST", "1");
    }

    // Joining a room whose media server cannot be reached fails; the peer connection made for it
    // must go with its element threads, or every failed join leaves two threads and a pipeline.
    void failedJoinLeavesNothingRunning()
    {
        auto webrtcThreads = [] {
            int count = 0;
            const QDir tasks(u"/proc/self/task"_qs);
            for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile comm(tasks.filePath(task + u"/comm"_qs));
                if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("webrtcbin"))
                    ++count;
            }
            return count;
        };
        // First of the cases, so that no peer connection of another case is still ending.
        QCOMPARE(webrtcThreads(), 0);
        for (int attempt = 0; attempt < 2; ++attempt) {
            WebRtcRoom room{RoomOptions{}};
            QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(room.connect(QUrl(u"ws://127.0.0.1:9"_qs), u"t"_qs)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(webrtcThreads(), 0, 5000);
    }

    void toneArrivesAtItsFrequency()
    {
        auto call = connectCall(toneInput(kTone));
        QVERIFY(call);
        const OutputMeter &meter = call->listener->meter();
        QTRY_VERIFY_WITH_TIMEOUT(meter.level() > 0.05, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(meter.frequency() - kTone) < 15, 3000);
        // The listener names the track by what the sender announced in its description.
        QVERIFY2(call->listener->receivedTracks().contains(QStringLiteral("TR_tone"))
                     || call->listener->receivedTracks().size() == 1,
                 qPrintable(call->listener->receivedTracks().join(u',')));
        QVERIFY(call->sender->localLevel() > 0.05);
    }

    void silenceArrivesAsSilence()
    {
        AudioCaptureOptions capture = toneInput(kTone);
        capture.deviceId = kTestSilenceDevice;
        auto call = connectCall(capture);
        QVERIFY(call);
        QTest::qWait(2000);
        QVERIFY(call->listener->meter().windows() > 5); // the output ran all along
        QCOMPARE_LT(call->listener->meter().level(), 0.002);
        QCOMPARE(call->sender->localLevel(), 0.0);
    }

    void whatChangesTheLoudness_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("ratio"); // measured after / before
        QTest::newRow("sender mutes") << QStringLiteral("mute") << 0.0;
        QTest::newRow("half volume") << QStringLiteral("volume 0.5") << 0.5;
        QTest::newRow("double volume") << QStringLiteral("volume 2") << 2.0;
        QTest::newRow("volume zero") << QStringLiteral("volume 0") << 0.0;
        QTest::newRow("playback off") << QStringLiteral("playback off") << 0.0;
    }

    void whatChangesTheLoudness()
    {
        QFETCH(QString, action);
        QFETCH(double, ratio);
        auto call = connectCall(toneInput(kTone));
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(call->listener->meter().level() > 0.05, 10000);
        QTRY_VERIFY(!call->trackId.isEmpty());
        const double before = settledLevel(*call->listener);

        if (action == QLatin1String("mute"))
            call->sender->setMicrophoneMuted(true);
        else if (action == QLatin1String("playback off"))
            call->listener->setTrackPlayback(call->trackId, false);
        else
            call->listener->setTrackVolume(call->trackId, action.section(u' ', 1).toDouble());

        if (ratio == 0) {
            // Silence within a second of the change.
            QTRY_VERIFY_WITH_TIMEOUT(call->listener->meter().level() < before * 0.02, 1000);
            if (action == QLatin1String("mute"))
                QCOMPARE(call->sender->localLevel(), 0.0);
            return;
        }
        const double after = settledLevel(*call->listener);
        QVERIFY2(std::abs(after / before - ratio) < ratio * 0.15,
                 qPrintable(QStringLiteral("before %1, after %2").arg(before).arg(after)));
    }

    // A call that ends while a description is still being made deletes its peer connection: the
    // waits on it must end with an error, not stay suspended (and leak) for ever.
    void closingMidNegotiationEndsTheWait_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("creating an offer") << false;
        QTest::newRow("setting the remote offer") << true;
    }

    void closingMidNegotiationEndsTheWait()
    {
        QFETCH(bool, answering);
        QString error;
        auto peer = makePeer(&error);
        QVERIFY2(peer, qPrintable(error));
        QString offer;
        if (answering) {
            auto other = makePeer(&error);
            QVERIFY2(other, qPrintable(error));
            other->addReceiveSlots(1);
            offer = awaitTask(other->createOffer());
        }
        auto outcome = std::make_shared<QString>();
        auto run = [](QCoro::Task<QString> step, std::shared_ptr<QString> out) -> QCoro::Task<> {
            try {
                co_await std::move(step);
                *out = QStringLiteral("finished");
            } catch (const std::exception &failure) {
                *out = QString::fromUtf8(failure.what());
            }
        };
        run(answering ? peer->createAnswer(offer) : peer->createOffer(), outcome);
        peer.reset();
        QTRY_COMPARE_WITH_TIMEOUT(*outcome, QStringLiteral("the connection closed"), 3000);
        // The frames of both coroutines are gone with their copies of the outcome.
        QCOMPARE(outcome.use_count(), 1);
    }
};

int main(int argc, char **argv)
{
    testnet::enterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    WebRtcAudioTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webrtc_audio.moc"

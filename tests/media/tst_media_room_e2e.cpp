// Two rooms of the engine joined through the test media server (backend/tools/media-server) on
// loopback, in a private network namespace: alice publishes a 440 Hz tone, bob measures what his
// output plays, and what either of them does must change what bob hears.
#include "private_network.h"
#include "support/coro_wait.h"
#include "e2e/media_server_process.h"
#include "webrtc_room.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <memory>
#include <csignal>
#include <sys/prctl.h>

using namespace media;

namespace {


// The identity given here is the name the tests later expect from localIdentity() and look for
// among the other room's remote participants.
QString accessToken(const QString &identity, const QString &room)
{
    return MediaServerProcess::accessToken(identity, room);
}

// Options for a capture device with all voice processing off. The tests pass the same options when
// switching the microphone off as when switching it on.
AudioCaptureOptions input(const QString &device)
{
    AudioCaptureOptions capture;
    capture.deviceId = device;
    // Noise suppression would take a steady tone for noise: measure the path itself.
    capture.noiseSuppression = capture.echoCancellation = capture.autoGainControl = false;
    return capture;
}

// Average output level once a preceding change has worked through: 600 ms to settle, then five
// readings 100 ms apart, so each call takes at least 1.1 s. qWait keeps events running meanwhile,
// which a plain sleep would not.
double settled(const WebRtcRoom &room)
{
    QTest::qWait(600);
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(100);
        sum += room.testOutputLevel();
    }
    return sum / 5;
}

// Being listed in the room is not enough: the participant must also have an audio track. Waiting
// for this first is what makes audioTracks.first() valid later on.
bool hasAudioFrom(const WebRtcRoom &room, const QString &identity)
{
    for (const RemoteParticipant &participant : room.remoteParticipants())
        if (participant.identity == identity && !participant.audioTracks.isEmpty())
            return true;
    return false;
}

} // namespace

// One server serves the whole run. Each test function joins a room name of its own (voice-refused,
// voice-0, voice-1), so participants of one test cannot turn up in the counts of another.
class MediaRoomEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaServerProcess> m_server;
    QUrl m_url;

private slots:
    void initTestCase()
    {
        // A skip inside initTestCase makes Qt Test skip all test functions, so none of them has to
        // repeat this check.
        SKIP_WITHOUT_PRIVATE_NETWORK();
        const QString unavailable = MediaServerProcess::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        // Set before the first room of the run is made; keep it ahead of anything that builds a
        // WebRtcRoom.
        qputenv("OSTREL_AUDIO_TEST", "1");
        m_server = std::make_unique<MediaServerProcess>();
        m_url = m_server->waitUntilListening();
        // A failure here also keeps the test functions from running, so they use m_url without
        // checking it.
        QVERIFY2(m_url.isValid(), "the test media server did not start");
    }

    // Runs after a skipped initTestCase too; the pointer is then still null and reset() does
    // nothing.
    void cleanupTestCase() { m_server.reset(); }

    void refusedTokenFailsTheJoin()
    {
        WebRtcRoom room{RoomOptions{}};
        QString token = accessToken(QStringLiteral("mallory"), QStringLiteral("voice-refused"));
        // Only the last three characters are replaced, so the token keeps its length, and a
        // refusal comes from its altered end rather than from an empty or shortened token.
        token.chop(3);
        token += QStringLiteral("AAA");
        bool threw = false;
        try {
            awaitTask(room.connect(m_url, token));
        } catch (const std::exception &error) {
            // Recorded so that a join that wrongly succeeds fails the test below instead of
            // passing unnoticed.
            threw = true;
            QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1String("refused")), error.what());
        }
        QVERIFY(threw);
    }

    // Follows alice's audio as far as the server and the speaker lists without measuring bob's
    // output; twoPeopleHearEachOther adds the sound itself.
    void joinPublishAndSpeak()
    {
        WebRtcRoom alice{RoomOptions{}};
        WebRtcRoom bob{RoomOptions{}};
        // Attached before either room connects, so no change signal of bob's is missed.
        QSignalSpy bobChanges(&bob, &MediaRoom::changed);
        awaitTask(alice.connect(m_url, accessToken(QStringLiteral("alice"), QStringLiteral("voice-0"))));
        awaitTask(bob.connect(m_url, accessToken(QStringLiteral("bob"), QStringLiteral("voice-0"))));
        QCOMPARE(alice.localIdentity(), QStringLiteral("alice"));
        // The retry allows for the list filling after connect() has finished, and a size of 1
        // makes first() below valid.
        QTRY_COMPARE_WITH_TIMEOUT(bob.remoteParticipants().size(), 1, 5000);
        QCOMPARE(bob.remoteParticipants().first().identity, QStringLiteral("alice"));

        awaitTask(alice.setMicrophoneEnabled(true, input(testToneDevice(440))));
        QTRY_VERIFY_WITH_TIMEOUT(hasAudioFrom(bob, QStringLiteral("alice")), 10000);
        QVERIFY(alice.localAudioLevel() > 0.05);
        // The server hears alice speaking through the level her packets carry: her audio reaches it.
        QTRY_VERIFY_WITH_TIMEOUT(bob.activeSpeakers().contains(QStringLiteral("alice")), 5000);
        // The speaker list includes the local participant: alice finds herself in her own.
        QVERIFY(alice.activeSpeakers().contains(QStringLiteral("alice")));
        QVERIFY(bobChanges.count() > 0);

        awaitTask(alice.setMicrophoneEnabled(false, input(testToneDevice(440))));
        // Compared once, without a retry: the level must already be zero when the switch-off task
        // completes. The speaker list on bob's side may lag, so it is polled.
        QCOMPARE(alice.localAudioLevel(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(!bob.activeSpeakers().contains(QStringLiteral("alice")), 5000);

        // Alice leaves first while bob is still connected, since he has to see the room empty.
        awaitTask(alice.disconnect());
        QTRY_VERIFY_WITH_TIMEOUT(bob.remoteParticipants().isEmpty(), 5000);
        awaitTask(bob.disconnect());
    }

    void twoPeopleHearEachOther()
    {
        WebRtcRoom alice{RoomOptions{}};
        WebRtcRoom bob{RoomOptions{}};
        QSignalSpy bobChanges(&bob, &MediaRoom::changed);
        awaitTask(alice.connect(m_url, accessToken(QStringLiteral("alice"), QStringLiteral("voice-1"))));
        awaitTask(bob.connect(m_url, accessToken(QStringLiteral("bob"), QStringLiteral("voice-1"))));
        QCOMPARE(alice.localIdentity(), QStringLiteral("alice"));
        QTRY_COMPARE_WITH_TIMEOUT(bob.remoteParticipants().size(), 1, 5000);
        QCOMPARE(bob.remoteParticipants().first().identity, QStringLiteral("alice"));

        awaitTask(alice.setMicrophoneEnabled(true, input(testToneDevice(440))));
        QTRY_VERIFY_WITH_TIMEOUT(hasAudioFrom(bob, QStringLiteral("alice")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bob.testOutputLevel() > 0.05, 15000);
        // Pitch is read only after the level shows there is sound. The margin accepts anything
        // between 425 and 455 Hz.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(bob.testOutputFrequency() - 440) < 15, 3000);
        QVERIFY(alice.localAudioLevel() > 0.05);
        // The server hears alice speaking through the level her packets carry.
        QTRY_VERIFY_WITH_TIMEOUT(bob.activeSpeakers().contains(QStringLiteral("alice")), 5000);
        QVERIFY(bobChanges.count() > 0);
        // Reference for every later check, so none depends on an absolute loudness. With full at
        // 0.2, half volume must land between 0.084 and 0.116, silence below 0.004 and restored
        // playback above 0.16.
        const double full = settled(bob);

        bob.setParticipantVolume(QStringLiteral("alice"), 0.5);
        const double half = settled(bob);
        QVERIFY2(std::abs(half / full - 0.5) < 0.08, qPrintable(QStringLiteral("%1 → %2").arg(full).arg(half)));
        // Back to full volume, or the later check for more than 80 % of the reference could not be
        // met.
        bob.setParticipantVolume(QStringLiteral("alice"), 1);

        // Volume is set per participant but playback per track, so the track's sid is needed as
        // well.
        const QString track = bob.remoteParticipants().first().audioTracks.first().sid;
        bob.setAudioPlaybackEnabled(QStringLiteral("alice"), track, false);
        QTRY_VERIFY_WITH_TIMEOUT(bob.testOutputLevel() < full * 0.02, 1000);
        // Switching playback off leaves the track listed and only changes its flag.
        QVERIFY(!bob.remoteParticipants().first().audioTracks.first().playbackEnabled);
        bob.setAudioPlaybackEnabled(QStringLiteral("alice"), track, true);
        QTRY_VERIFY_WITH_TIMEOUT(bob.testOutputLevel() > full * 0.8, 2000);

        awaitTask(alice.setMicrophoneEnabled(false, input(testToneDevice(440))));
        // This time the silence comes from the sender: bob's volume and playback are both back on.
        QTRY_VERIFY_WITH_TIMEOUT(bob.testOutputLevel() < full * 0.02, 1000);
        QCOMPARE(alice.localAudioLevel(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(!bob.activeSpeakers().contains(QStringLiteral("alice")), 5000);

        awaitTask(alice.disconnect());
        QTRY_VERIFY_WITH_TIMEOUT(bob.remoteParticipants().isEmpty(), 5000);
        awaitTask(bob.disconnect());
    }
};

int main(int argc, char **argv)
{
    // Must come before the application object, because it may replace this process with a new copy
    // through execvp. The copy finds OSTREL_PRIVATE_NETWORK set and carries on from here. If no
    // namespace can be had, the call returns and initTestCase skips.
    testnet::enterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    MediaRoomEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_media_room_e2e.moc"

// Voice with everything real: two signed-in clients on the reference backend, each with the media
// engine plug-in on its test devices (alice's input plays a 440 Hz tone, bob's is silent; each
// output measures what it plays), and the test media server, all on loopback in a private network
// namespace. What one of them does must change what the other hears and sees.
#include "backend_process.h"
#include "media/private_network.h"
#include "media_server_process.h"
#include "signed_in_client.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"
#include "features/voice/domain/voice_module.h"

#include <QGuiApplication>
#include <QWebSocket>
#include <QtTest>

using namespace Qt::StringLiterals;
using ConnectionState = RealtimeManager::ConnectionState;

namespace {

constexpr double kTone = 440;

struct App : SignedInClient {
    App(const QUrl &backend, const QString &email, const QString &input)
        : SignedInClient(backend, email)
    {
        VoiceAudioSettings *settings = container->voice()->settings();
        settings->setInputDevice(input);
        // Noise suppression takes a steady tone for noise and gain control rides its level:
        // the measurements below are of the path, not of the processing.
        settings->setProcessing(AudioProcessing::noiseSuppression, false);
        settings->setProcessing(AudioProcessing::autoGain, false);
    }
    VoiceSessionNotifier *voice() { return container->voice()->session(); }
    // What this client's output plays now (the engine's test meter).
    double heardLevel() { return voice()->room() ? voice()->room()->property("testOutputLevel").toDouble() : 0.0; }
    double heardFrequency()
    {
        return voice()->room() ? voice()->room()->property("testOutputFrequency").toDouble() : 0.0;
    }
    // The level over a settled second: the mean of five readings after the change has arrived.
    double settledLevel()
    {
        QTest::qWait(600);
        double sum = 0;
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(100);
            sum += heardLevel();
        }
        return sum / 5;
    }
    bool inRoomWith(const QString &identity)
    {
        if (!voice()->room())
            return false;
        for (const media::RemoteParticipant &participant : voice()->room()->remoteParticipants()) {
            if (participant.identity == identity)
                return true;
        }
        return false;
    }
};

QStringList idsOf(const VoiceChannelUsersNotifier *users)
{
    QStringList ids;
    for (const QJsonValue &user : users->users())
        ids << user.toObject().value(u"user_id"_s).toString();
    return ids;
}

QJsonObject entryOf(const VoiceChannelUsersNotifier *users, const QString &userId)
{
    for (const QJsonValue &user : users->users()) {
        if (user.toObject().value(u"user_id"_s).toString() == userId)
            return user.toObject();
    }
    return {};
}

QString describe(double level, double frequency)
{
    return u"level %1 at %2 Hz"_s.arg(level).arg(frequency);
}

} // namespace

class TestVoiceMediaE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaServerProcess> m_media;
    std::unique_ptr<BackendProcess> m_backend;
    std::unique_ptr<App> m_alice;
    std::unique_ptr<App> m_bob;
    QString m_voiceId;
    VoiceChannelUsersNotifier *m_bobSees = nullptr;
    // What bob heard of alice at full volume, measured once both were in.
    double m_full = 0;

    // Both in the channel, alice unmuted and bob hearing her tone at full volume.
    void bothInTheCall()
    {
        App &alice = *m_alice;
        App &bob = *m_bob;
        if (!alice.voice()->connected())
            awaitTask(alice.voice()->join(m_voiceId, u"General"_s));
        if (!bob.voice()->connected())
            awaitTask(bob.voice()->join(m_voiceId, u"General"_s));
        QVERIFY(alice.voice()->connected());
        QVERIFY(bob.voice()->connected());
        if (alice.voice()->muted())
            awaitTask(alice.voice()->toggleMute());
        if (bob.voice()->deafened())
            awaitTask(bob.voice()->toggleDeafen());
        bob.voice()->setUserVolume(alice.userId(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(bob.inRoomWith(alice.userId()), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(bob.heardLevel() > 0.05, qPrintable(describe(bob.heardLevel(), bob.heardFrequency())),
                                  15000);
    }

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_PRIVATE_NETWORK();
        if (const QString reason = MediaServerProcess::unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        qputenv("OSTREL_AUDIO_TEST", "1");
        m_media = std::make_unique<MediaServerProcess>();
        const QUrl mediaUrl = m_media->waitUntilListening();
        QVERIFY2(mediaUrl.isValid() && !mediaUrl.isEmpty(), "the media server did not start");
        // A dropped socket leaves the channel almost at once, so that only the re-announce brings
        // the user back.
        m_backend = std::make_unique<BackendProcess>(m_media->backendArguments(mediaUrl)
                                                     + QStringList{u"--voice-grace"_s, u"0.2"_s});
        const QUrl url = m_backend->waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");

        m_alice = std::make_unique<App>(url, u"alice@demo.ostrel.test"_s, u"test:tone:440"_s);
        m_bob = std::make_unique<App>(url, u"bob@demo.ostrel.test"_s, u"test:silence"_s);
        QTRY_COMPARE(m_alice->container->realtimeManager()->state(), ConnectionState::connected);
        QTRY_COMPARE(m_bob->container->realtimeManager()->state(), ConnectionState::connected);

        ServersNotifier *aliceServers = m_alice->session()->servers();
        aliceServers->refresh();
        QTRY_COMPARE(aliceServers->status(), LoadStatus::data);
        const Server server = awaitTask(aliceServers->createServer(u"Voice Night"_s, std::nullopt, std::nullopt));
        m_bob->session()->servers()->refresh();
        QTRY_COMPARE(m_bob->session()->servers()->status(), LoadStatus::data);
        awaitTask(m_bob->session()->servers()->joinServer(server.inviteCode.value()));
        ChannelsNotifier *channels = m_alice->session()->channels(server.id);
        QTRY_COMPARE(channels->status(), LoadStatus::data);
        for (const ChannelCategory &category : channels->categories()) {
            for (const Channel &channel : category.channels) {
                if (channel.type == ChannelType::voice)
                    m_voiceId = channel.id;
            }
        }
        QVERIFY(!m_voiceId.isEmpty());
        m_bobSees = m_bob->container->voice()->usersFamily().acquire(m_voiceId);
    }

    void cleanupTestCase()
    {
        if (m_bob && m_bobSees)
            m_bob->container->voice()->usersFamily().release(m_voiceId);
        m_alice.reset();
        m_bob.reset();
        m_backend.reset();
        m_media.reset();
    }

    // Joining carries the tone, the speaking flag and the occupant list; bob's own switches
    // (volume, deafen) change what his output plays.
    void bobHearsAliceAndControlsWhatHeHears()
    {
        App &alice = *m_alice;
        App &bob = *m_bob;
        awaitTask(alice.voice()->join(m_voiceId, u"General"_s));
        QVERIFY(alice.voice()->connected());
        awaitTask(bob.voice()->join(m_voiceId, u"General"_s));
        QVERIFY(bob.voice()->connected());
        QTRY_COMPARE(idsOf(m_bobSees), (QStringList{alice.userId(), bob.userId()}));

        QTRY_VERIFY_WITH_TIMEOUT(bob.inRoomWith(alice.userId()), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(bob.heardLevel() > 0.05, qPrintable(describe(bob.heardLevel(), bob.heardFrequency())),
                                  15000);
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(bob.heardFrequency() - kTone) < 15,
                                  qPrintable(describe(bob.heardLevel(), bob.heardFrequency())), 3000);
        // Alice's own meter moves, and the server's speaker detection reaches bob's session.
        QTRY_VERIFY_WITH_TIMEOUT(alice.voice()->audioLevel() > 0.05, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(bob.voice()->activeSpeakers().contains(alice.userId()), 5000);
        QVERIFY(!bob.voice()->activeSpeakers().contains(bob.userId()));
        m_full = bob.settledLevel();
        QVERIFY2(m_full > 0.05, qPrintable(describe(m_full, bob.heardFrequency())));

        // Half the volume is half the amplitude.
        bob.voice()->setUserVolume(alice.userId(), 0.5);
        const double half = bob.settledLevel();
        QVERIFY2(std::abs(half / m_full - 0.5) < 0.08, qPrintable(u"%1 → %2"_s.arg(m_full).arg(half)));
        bob.voice()->setUserVolume(alice.userId(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(bob.heardLevel() > m_full * 0.8, 2000);

        // Deafened, bob plays nothing (and the others see it); undeafened, alice is back.
        awaitTask(bob.voice()->toggleDeafen());
        QVERIFY(bob.voice()->deafened());
        QTRY_VERIFY2_WITH_TIMEOUT(bob.heardLevel() < m_full * 0.02, qPrintable(describe(bob.heardLevel(), 0)), 1000);
        QTRY_COMPARE(entryOf(m_bobSees, bob.userId()).value(u"deafened"_s).toBool(), true);
        awaitTask(bob.voice()->toggleDeafen());
        QVERIFY(!bob.voice()->deafened());
        QTRY_VERIFY_WITH_TIMEOUT(bob.heardLevel() > m_full * 0.8, 2000);
        QTRY_COMPARE(entryOf(m_bobSees, bob.userId()).value(u"deafened"_s).toBool(), false);
    }

    // Alice's mute is silence at bob's end within a second, her flag in his list and no speaking ring.
    void aliceMutesAndBobHearsSilence()
    {
        bothInTheCall();
        App &alice = *m_alice;
        App &bob = *m_bob;
        const double full = bob.settledLevel();
        awaitTask(alice.voice()->toggleMute());
        QVERIFY(alice.voice()->muted());
        QTRY_VERIFY2_WITH_TIMEOUT(bob.heardLevel() < full * 0.02, qPrintable(describe(bob.heardLevel(), 0)), 1000);
        QTRY_COMPARE(entryOf(m_bobSees, alice.userId()).value(u"muted"_s).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!bob.voice()->activeSpeakers().contains(alice.userId()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(alice.voice()->audioLevel(), 0.0, 2000);

        awaitTask(alice.voice()->toggleMute());
        QVERIFY(!alice.voice()->muted());
        QTRY_VERIFY_WITH_TIMEOUT(bob.heardLevel() > full * 0.8, 3000);
        QTRY_COMPARE(entryOf(m_bobSees, alice.userId()).value(u"muted"_s).toBool(), false);
    }

    // The backend forgets alice's voice state when her realtime socket drops; the client announces
    // it again when the socket is back, flags included, and the call itself never stopped.
    void socketDropReannouncesTheVoiceState()
    {
        bothInTheCall();
        App &alice = *m_alice;
        App &bob = *m_bob;
        awaitTask(alice.voice()->toggleMute());
        QTRY_COMPARE(entryOf(m_bobSees, alice.userId()).value(u"muted"_s).toBool(), true);

        QSignalSpy usersChanged(m_bobSees, &VoiceChannelUsersNotifier::usersChanged);
        auto *socket = alice.container->realtimeManager()->findChild<QWebSocket *>();
        QVERIFY(socket);
        socket->abort();
        // Bob sees her go when the grace period ends, then come back.
        QTRY_VERIFY_WITH_TIMEOUT(!idsOf(m_bobSees).contains(alice.userId()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(alice.container->realtimeManager()->state(), ConnectionState::connected, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(idsOf(m_bobSees).contains(alice.userId()), 5000);
        QTRY_COMPARE(entryOf(m_bobSees, alice.userId()).value(u"muted"_s).toBool(), true);
        QVERIFY(usersChanged.count() >= 2);
        QVERIFY(alice.voice()->connected());
        QVERIFY(alice.voice()->muted());
        // Still muted for real: the re-announce changed nothing in the room.
        QTest::qWait(500);
        QVERIFY2(bob.heardLevel() < 0.01, qPrintable(describe(bob.heardLevel(), 0)));
        QVERIFY(bob.inRoomWith(alice.userId()));
    }

    // Leaving takes alice out of bob's occupant list and out of his room.
    void leavingRemovesAlice()
    {
        bothInTheCall();
        App &alice = *m_alice;
        App &bob = *m_bob;
        awaitTask(alice.voice()->disconnect());
        QVERIFY(!alice.voice()->connected());
        QTRY_COMPARE(idsOf(m_bobSees), QStringList{bob.userId()});
        QTRY_VERIFY_WITH_TIMEOUT(!bob.inRoomWith(alice.userId()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(bob.heardLevel() < 0.01, 2000);
        awaitTask(bob.voice()->disconnect());
        QTRY_VERIFY(idsOf(m_bobSees).isEmpty());
    }
};

int main(int argc, char **argv)
{
    testnet::enterPrivateNetwork(argc, argv);
    QGuiApplication app(argc, argv);
    TestVoiceMediaE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voice_media_e2e.moc"

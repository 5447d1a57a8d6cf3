// Voice against the real reference backend: two whole clients share a voice channel; the media
// room is a fake, the joins, flags and the occupant lists are the backend's.
#include "backend_process.h"
#include "signed_in_client.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"
#include "features/voice/domain/voice_module.h"
#include "features/voice/fake_media_room.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using ConnectionState = RealtimeManager::ConnectionState;

namespace {

// A client whose media room is a fake: the backend side of voice is real, the media is not.
struct App : SignedInClient {
    FakeMediaEngine engine;
    App(const QUrl &backend, const QString &email)
        : SignedInClient(backend, email)
    {
        container->voice()->setEngineFactory([this](QString *) { return &engine; });
    }
    VoiceSessionNotifier *voice() { return container->voice()->session(); }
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

} // namespace

class TestVoiceE2e : public QObject {
    Q_OBJECT

private slots:
    void anotherMemberSeesJoinMuteAndLeave()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        App alice(url, u"alice@demo.ostrel.test"_s);
        App bob(url, u"bob@demo.ostrel.test"_s);
        QTRY_COMPARE(alice.container->realtimeManager()->state(), ConnectionState::connected);
        QTRY_COMPARE(bob.container->realtimeManager()->state(), ConnectionState::connected);

        ServersNotifier *aliceServers = alice.session()->servers();
        aliceServers->refresh();
        QTRY_COMPARE(aliceServers->status(), LoadStatus::data);
        const Server server = awaitTask(aliceServers->createServer(u"Voice Night"_s, std::nullopt, std::nullopt));
        bob.session()->servers()->refresh();
        QTRY_COMPARE(bob.session()->servers()->status(), LoadStatus::data);
        awaitTask(bob.session()->servers()->joinServer(server.inviteCode.value()));

        ChannelsNotifier *channels = alice.session()->channels(server.id);
        QTRY_COMPARE(channels->status(), LoadStatus::data);
        QString voiceId;
        for (const ChannelCategory &category : channels->categories()) {
            for (const Channel &channel : category.channels) {
                if (channel.type == ChannelType::voice)
                    voiceId = channel.id;
            }
        }
        QVERIFY(!voiceId.isEmpty());

        VoiceChannelUsersNotifier *bobSees = bob.container->voice()->usersFamily().acquire(voiceId);
        QTest::qWait(200);
        QVERIFY(bobSees->users().isEmpty());

        // Alice joins: the backend hands her a token for this channel's room and lists her.
        awaitTask(alice.voice()->join(voiceId, u"General"_s));
        QVERIFY(alice.voice()->connected());
        QCOMPARE(alice.engine.rooms.size(), 1);
        QVERIFY(alice.engine.room()->calls.value(0).startsWith(u"connect "_s));
        QTRY_COMPARE(idsOf(bobSees), QStringList{alice.userId()});
        QCOMPARE(entryOf(bobSees, alice.userId()).value(u"muted"_s).toBool(), false);

        awaitTask(alice.voice()->toggleMute());
        QVERIFY(alice.voice()->muted());
        QTRY_COMPARE(entryOf(bobSees, alice.userId()).value(u"muted"_s).toBool(), true);
        awaitTask(alice.voice()->toggleDeafen());
        QTRY_COMPARE(entryOf(bobSees, alice.userId()).value(u"deafened"_s).toBool(), true);
        // Undeafening gives the voice back, and the backend hears both.
        awaitTask(alice.voice()->toggleDeafen());
        QTRY_COMPARE(entryOf(bobSees, alice.userId()).value(u"deafened"_s).toBool(), false);
        QCOMPARE(entryOf(bobSees, alice.userId()).value(u"muted"_s).toBool(), false);

        // Bob joins too; then alice leaves and only bob is listed.
        awaitTask(bob.voice()->join(voiceId, u"General"_s));
        QTRY_COMPARE(idsOf(bobSees), (QStringList{alice.userId(), bob.userId()}));
        awaitTask(alice.voice()->disconnect());
        QVERIFY(!alice.voice()->connected());
        QTRY_COMPARE(idsOf(bobSees), QStringList{bob.userId()});
        bob.container->voice()->usersFamily().release(voiceId);
    }
};

QTEST_MAIN(TestVoiceE2e)
#include "tst_voice_e2e.moc"

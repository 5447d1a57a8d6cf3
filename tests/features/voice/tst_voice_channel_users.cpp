/*
 * Checks the list of people in a voice channel against a scripted server and socket. The list
 * starts empty, is fetched over HTTP, and is fetched again after a voice_state_update on the
 * channel's topic or after a reconnect. The family shares one notifier between the holders of a
 * channel id and counts them, so acquire and release must be paired. Tests set the scripted answer
 * first and then cause the event that makes the list ask for it.
 */
#include "features/servers/server_rig.h"
#include "features/voice/domain/voice_channel_users.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Without the /api prefix, which the keys of the answer table need and requestsTo does not.
const QString kUsers = u"/voice/channel/v1/users"_s;

QByteArray usersAnswer(const QStringList &ids)
{
    QJsonArray users;
    for (const QString &id : ids)
        users.append(QJsonObject{{u"user_id"_s, id}, {u"username"_s, id}});
    return QJsonDocument(QJsonObject{{u"users"_s, users}}).toJson(QJsonDocument::Compact);
}

QStringList idsOf(const VoiceChannelUsersNotifier &notifier)
{
    QStringList ids;
    for (const QJsonValue &user : notifier.users())
        ids << user.toObject().value(u"user_id"_s).toString();
    return ids;
}

} // namespace

class TestVoiceChannelUsers : public QObject {
    Q_OBJECT

private slots:
    void followsVoiceStateUpdatesAndReconnects()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        rig.answers[u"GET /api"_s + kUsers] = usersAnswer({u"alice"_s});
        VoiceChannelUsersFamily family(*rig.api, rig.realtime.get());
        VoiceChannelUsersNotifier *users = family.acquire(u"v1"_s);
        // Acquiring only starts the request; the answer comes on a later turn of the event loop.
        QVERIFY(users->users().isEmpty());
        QTRY_COMPARE(idsOf(*users), QStringList{u"alice"_s});
        QTRY_VERIFY(rig.joined(u"channel:v1"_s));

        // The event carries no list: it is a reason to ask again.
        rig.answers[u"GET /api"_s + kUsers] = usersAnswer({u"alice"_s, u"bob"_s});
        rig.push(u"channel:v1"_s, u"voice_state_update"_s, {{u"user_id"_s, u"bob"_s}});
        QTRY_COMPARE(idsOf(*users), (QStringList{u"alice"_s, u"bob"_s}));
        // Other events of the channel's topic are not about voice.
        rig.push(u"channel:v1"_s, u"new_message"_s, {});
        // Gives an unwanted request time to show up; the two counted are the first fetch and the
        // one after bob's event.
        QTest::qWait(30);
        QCOMPARE(rig.requestsTo(kUsers), 2);

        // A failed refresh keeps what was there.
        rig.statuses[u"GET /api"_s + kUsers] = 500;
        rig.push(u"channel:v1"_s, u"voice_state_update"_s, {});
        QTRY_COMPARE(rig.requestsTo(kUsers), 3);
        QTest::qWait(30);
        QCOMPARE(idsOf(*users), (QStringList{u"alice"_s, u"bob"_s}));

        // Whatever happened while the socket was away is fetched when it is back.
        rig.statuses.clear();
        rig.answers[u"GET /api"_s + kUsers] = usersAnswer({u"bob"_s});
        rig.peer.dropClients();
        QTRY_COMPARE(rig.realtime->state(), RealtimeManager::ConnectionState::reconnecting);
        // Advanced only after the drop has been noticed, so that the second counts towards the
        // retry.
        rig.clock.advance(std::chrono::seconds(1));
        QTRY_COMPARE(idsOf(*users), QStringList{u"bob"_s});
    }

    void heldWhileSomeViewWatches()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        rig.answers[u"GET /api"_s + kUsers] = usersAnswer({u"alice"_s});
        VoiceChannelUsersFamily family(*rig.api, rig.realtime.get());
        VoiceChannelUsersNotifier *first = family.acquire(u"v1"_s);
        QCOMPARE(family.acquire(u"v1"_s), first);
        QTRY_VERIFY(rig.joined(u"channel:v1"_s));

        family.release(u"v1"_s);
        // One of the two holds is left. peek() takes none itself, or the next release would not
        // drop the list.
        QCOMPARE(family.peek(u"v1"_s), first);
        family.release(u"v1"_s);
        QVERIFY(!family.peek(u"v1"_s));
        // The last release also leaves the channel's topic on the socket.
        QTRY_VERIFY(!rig.peer.framesWith(u"phx_leave"_s, u"channel:v1"_s).isEmpty());

        // An answer arriving after the list was dropped is harmless; a new holder starts afresh.
        VoiceChannelUsersNotifier *again = family.acquire(u"v1"_s);
        QTRY_COMPARE(idsOf(*again), QStringList{u"alice"_s});
    }
};

QTEST_GUILESS_MAIN(TestVoiceChannelUsers)
#include "tst_voice_channel_users.moc"

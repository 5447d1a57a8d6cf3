// The presence map against a scripted backend and a scripted Phoenix peer: which topics it listens on,
// which events change it, and that signing out empties it and leaves every topic.
#include "features/presence/domain/user_presence.h"
#include "features/servers/domain/servers_notifier.h"
#include "features/servers/server_rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds the body of a server list answer, one record for each id in the given order. For "s1" the
// name is "Server s1", and the owner is u9 throughout, so the signed-in u1 owns none of them. No
// ids give an empty "servers" array, which is still a valid list.
QByteArray serverList(const QStringList &ids)
{
    QJsonArray servers;
    for (const QString &id : ids)
        servers.append(QJsonObject{{u"id"_s, id}, {u"name"_s, u"Server "_s + id}, {u"owner_id"_s, u"u9"_s},
                                   {u"created_at"_s, u"2025-01-02T03:04:05.000Z"_s}});
    return QJsonDocument(QJsonObject{{u"servers"_s, servers}}).toJson(QJsonDocument::Compact);
}

// Turns the statuses into plain ints, so that a whole map can be compared with one literal such as
// {bob: 3}.
QHash<QString, int> indexes(const QHash<QString, UserStatus> &map)
{
    QHash<QString, int> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), int(it.value()));
    return out;
}

// A signed-in user "u1" on servers s1 and s2, connected, the map listening.
struct PresenceRig {
    // The order of these members matters. The servers notifier is built from rig.api, and the
    // presence notifier gets pointers to the realtime manager and to the servers notifier.
    // Destruction runs in reverse, so each goes before the things it was given.
    ServerRig rig;
    ServersNotifier servers{*rig.api};
    std::unique_ptr<UserPresenceNotifier> presence;

    PresenceRig()
    {
        // Scripted before anything can ask for the list. A request that came earlier would be
        // parked in the rig's pending list and the server topics would not be joined.
        rig.answers[u"GET /api/servers"_s] = serverList({u"s1"_s, u"s2"_s});
        presence = std::make_unique<UserPresenceNotifier>(rig.realtime.get(), &servers);
    }
    // Returns false when the connection or one of the three joins does not show up in time, so
    // callers wrap it in QVERIFY. Pushes made before it returns could arrive ahead of the joins.
    bool start()
    {
        if (!rig.connect())
            return false;
        presence->rebuild(u"u1"_s);
        return QTest::qWaitFor([&] {
            return rig.joined(u"server:s1"_s) && rig.joined(u"server:s2"_s) && rig.joined(u"user:u1"_s);
        });
    }
    // Pushes a frame, then one that is known to apply, so that the first one has surely been handled.
    void pushAndSettle(const QString &topic, const QString &event, const QJsonObject &payload)
    {
        rig.push(topic, event, payload);
        rig.push(u"user:u1"_s, u"presence_update"_s, {{u"user_id"_s, u"marker"_s}, {u"status"_s, marker}});
        // Kept before the flip below, because the wait has to look for the value that was just
        // pushed.
        const int expected = marker;
        // The map remembers the marker's last status, so pushing the same value again would
        // satisfy the wait at once and prove nothing. Alternating 1, 2, 1 makes each call wait for
        // a real change.
        marker = marker == 1 ? 2 : 1;
        QTRY_COMPARE(presence->statusOf(u"marker"_s), expected);
    }
    int marker = 1;
};

} // namespace

class TestUserPresence : public QObject {
    Q_OBJECT

private slots:
    void events_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        // Bob's status afterwards; he starts idle (2).
        QTest::addColumn<int>("bob");

        const QString server = u"server:s2"_s;
        const QString own = u"user:u1"_s;
        const QString presence = u"presence_update"_s;
        // The rows that should change bob expect 1, 3 or 0. The others expect 2, the status he
        // already has, which is how events() tells an applied event from an ignored one.
        QTest::newRow("online on a server topic") << server << presence
                                                  << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, 1}} << 1;
        QTest::newRow("do not disturb on the own topic")
            << own << presence << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, 3}} << 3;
        // Offline is stored as a status and does not remove the entry: the size check in events()
        // still expects bob and the marker here.
        QTest::newRow("offline") << server << presence << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, 0}} << 0;
        QTest::newRow("extra keys do not matter")
            << own << presence
            << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, 1}, {u"manual_status"_s, 3}} << 1;
        // This row and the next lie just outside 0 to 3, the values that the accepted rows use.
        QTest::newRow("status 4") << server << presence << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, 4}} << 2;
        QTest::newRow("status -1") << server << presence << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, -1}} << 2;
        QTest::newRow("status as text") << own << presence
                                        << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, u"1"_s}} << 2;
        // Cutting 1.5 down to 1 would show up as bob being online, so the row proves that the
        // number is refused and not rounded.
        QTest::newRow("status not whole") << own << presence
                                          << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, 1.5}} << 2;
        QTest::newRow("status missing") << own << presence << QJsonObject{{u"user_id"_s, u"bob"_s}} << 2;
        QTest::newRow("id missing") << server << presence << QJsonObject{{u"status"_s, 1}} << 2;
        QTest::newRow("id not text") << server << presence << QJsonObject{{u"user_id"_s, 7}, {u"status"_s, 1}} << 2;
        QTest::newRow("another event") << server << u"member_updated"_s
                                       << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, 1}} << 2;
        QTest::newRow("a topic not listened to")
            << u"server:s7"_s << presence << QJsonObject{{u"user_id"_s, u"bob"_s}, {u"status"_s, 1}} << 2;
    }
    void events()
    {
        QFETCH(QString, topic);
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(int, bob);

        PresenceRig p;
        QVERIFY(p.start());
        // Bob's first status comes over s1, while the rows use s2, the own topic or an unlisted
        // one. The accepted rows therefore also show that all topics feed one map.
        p.rig.push(u"server:s1"_s, u"presence_update"_s, {{u"user_id"_s, u"bob"_s}, {u"status"_s, 2}});
        QTRY_COMPARE(p.presence->statusOf(u"bob"_s), 2);
        // Created only after bob has arrived, so that his first status is not among the
        // announcements counted below.
        QSignalSpy changed(p.presence.get(), &UserPresenceNotifier::changed);

        p.pushAndSettle(topic, event, payload);
        QCOMPARE(p.presence->statusOf(u"bob"_s), bob);
        // Nobody else appeared: only bob and the marker are known.
        QCOMPARE(p.presence->value().size(), 2);
        // The view's map says the same.
        QCOMPARE(p.presence->property("presence").toMap().value(u"bob"_s).toInt(), bob);
        // One announcement for the marker, and one more only when bob changed.
        QCOMPARE(changed.size(), bob == 2 ? 1 : 2);
    }

    // Every server of the list, also those that appear later, and the own topic; a server that
    // leaves the list keeps its topic until the map is built again.
    void listensToEveryServerAndTheOwnTopic()
    {
        PresenceRig p;
        QVERIFY(p.start());
        // Sorted before comparing, so the test does not depend on the order in which topics were
        // joined.
        const auto sortedTopics = [&p] {
            QStringList topics = p.presence->topics();
            topics.sort();
            return topics;
        };
        QCOMPARE(sortedTopics(), (QStringList{u"server:s1"_s, u"server:s2"_s, u"user:u1"_s}));

        // The new list drops s1, keeps s2 and adds s3, which covers a server that leaves, one that
        // stays and one that appears.
        p.rig.answers[u"GET /api/servers"_s] = serverList({u"s2"_s, u"s3"_s});
        p.servers.refresh();
        QTRY_VERIFY(p.rig.joined(u"server:s3"_s));
        QCOMPARE(sortedTopics(), (QStringList{u"server:s1"_s, u"server:s2"_s, u"server:s3"_s, u"user:u1"_s}));
        QVERIFY(p.rig.peer.framesWith(u"phx_leave"_s).isEmpty());
        // Carol is sent over s1, which is no longer in the list, to show that the kept topic still
        // feeds the map.
        p.pushAndSettle(u"server:s1"_s, u"presence_update"_s, {{u"user_id"_s, u"carol"_s}, {u"status"_s, 1}});
        QCOMPARE(p.presence->statusOf(u"carol"_s), 1);
        // Each topic is joined once, however often the list is published.
        p.servers.refresh();
        // One request from start() and one for each of the two refreshes.
        QTRY_COMPARE(p.rig.requestsTo(u"/servers"_s), 3);
        QTRY_COMPARE(p.servers.status(), LoadStatus::data);
        QCOMPARE(p.rig.peer.framesWith(u"phx_join"_s, u"server:s2"_s).size(), 1);
    }

    void signingOutEmptiesTheMapAndLeavesEveryTopic_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("topicsAfter");
        QTest::newRow("signed out") << QString() << QStringList();
        // The server topics are the same for both users, so only the own topic differs in the
        // result. They are still expected to be left and joined anew.
        QTest::newRow("someone else") << u"u5"_s << QStringList{u"server:s1"_s, u"server:s2"_s, u"user:u5"_s};
    }
    void signingOutEmptiesTheMapAndLeavesEveryTopic()
    {
        QFETCH(QString, next);
        QFETCH(QStringList, topicsAfter);

        PresenceRig p;
        QVERIFY(p.start());
        p.rig.push(u"server:s1"_s, u"presence_update"_s, {{u"user_id"_s, u"bob"_s}, {u"status"_s, 3}});
        QTRY_COMPARE(indexes(p.presence->value()), (QHash<QString, int>{{u"bob"_s, 3}}));
        QSignalSpy changed(p.presence.get(), &UserPresenceNotifier::changed);

        // The map, the signal and the topic list are checked straight after this call without
        // waiting, so rebuild() has to do that part before it returns.
        p.presence->rebuild(next);
        QVERIFY(p.presence->value().isEmpty());
        QCOMPARE(changed.size(), 1);
        QStringList topics = p.presence->topics();
        topics.sort();
        QCOMPARE(topics, topicsAfter);
        // Leave frames travel over the socket and reach the peer later, hence the wait. The
        // message names the topic that was not left.
        for (const QString &topic : {u"server:s1"_s, u"server:s2"_s, u"user:u1"_s})
            QTRY_VERIFY2(!p.rig.peer.framesWith(u"phx_leave"_s, topic).isEmpty(), qPrintable(topic));

        // What the old topics still deliver changes nothing.
        p.rig.push(u"user:u1"_s, u"presence_update"_s, {{u"user_id"_s, u"bob"_s}, {u"status"_s, 1}});
        // With a new user, dave's status serves as the marker: it is pushed after bob's stale one,
        // so once it shows, the stale frame has been handled.
        if (!next.isEmpty()) {
            QTRY_VERIFY(p.rig.joined(u"user:u5"_s));
            p.rig.push(u"user:u5"_s, u"presence_update"_s, {{u"user_id"_s, u"dave"_s}, {u"status"_s, 2}});
            QTRY_COMPARE(p.presence->statusOf(u"dave"_s), 2);
        } else {
            // With nobody signed in no event can take effect, so there is nothing to wait for but
            // a fixed time.
            QTest::qWait(100);
        }
        // -1 means that the user is not known, as opposed to 0 for offline.
        QCOMPARE(p.presence->statusOf(u"bob"_s), -1);
    }

    // Without anyone signed in nothing is joined at all.
    void signedOutListensToNothing()
    {
        PresenceRig p;
        QVERIFY(p.rig.connect());
        p.presence->rebuild(QString());
        // The absence of joins and requests cannot be awaited, so the test gives them time to
        // happen.
        QTest::qWait(100);
        QVERIFY(p.presence->topics().isEmpty());
        QVERIFY(p.rig.peer.framesWith(u"phx_join"_s).isEmpty());
        // The list has a scripted answer, yet nobody asks for it: building the notifiers alone
        // sends no request.
        QCOMPARE(p.rig.requestsTo(u"/servers"_s), 0);
    }
};

QTEST_MAIN(TestUserPresence)
#include "tst_user_presence.moc"

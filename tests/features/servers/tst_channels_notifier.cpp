/*
 * Checks how a server's channel tree and member list follow REST answers and pushed events. Each
 * test builds its own rig, scripts or parks the first answer, pushes frames and waits for the
 * notifier's state to show the result. Channel events make the tree fetch itself again, whereas
 * member and presence events are applied to the list already held. Frames on a connection are
 * handled in order, so a known event pushed last serves as a marker for those before it. Other
 * tests cover failed fetches, reconnecting, disposal and a session that changes while answers are
 * on their way.
 */
#include "features/channels/domain/channel_cache.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/members/domain/members_notifier.h"
#include "core/router/app_router.h"
#include "features/servers/domain/server_session.h"
#include "server_rig.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The same resource in two forms: this one goes to requestsTo(), which puts "/api" in front, and
// kTreeKey is the full key for the rig's answers.
const QString kTree = u"/servers/s1/channels"_s;
const QString kTreeKey = u"GET /api/servers/s1/channels"_s;

// Collects log lines while alive.
class LogCapture {
public:
    // The lines and the previous handler are static because Qt takes a plain function as handler.
    // Only one capture may therefore be alive at a time: a second would clear the lines of the
    // first and record handle() as its own predecessor.
    LogCapture() { s_lines.clear(); s_previous = qInstallMessageHandler(&LogCapture::handle); }
    // Puts the earlier handler back, so that later tests log as before.
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    bool has(const QString &line) const { return s_lines.contains(line); }
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    int countContaining(const QString &part) const
    {
        return int(std::count_if(s_lines.begin(), s_lines.end(), [&](const QString &l) { return l.contains(part); }));
    }

private:
    // Keeps the line and hands it on, so captured messages still reach the normal test output.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_lines << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// Flattens the tree in category and channel order, so comparing the result checks the order as
// well as the names.
QStringList channelNames(const ChannelsNotifier &notifier)
{
    QStringList names;
    for (const ChannelCategory &category : notifier.categories())
        for (const Channel &channel : category.channels)
            names << channel.name;
    return names;
}

// has() compares whole lines, so this text must match the logged one exactly, dash included.
QString reloadLine(const QString &event)
{
    return u"[Channels] %1 on server s1 — reloading channels"_s.arg(event);
}

} // namespace

class TestChannelsNotifier : public QObject {
    Q_OBJECT

private slots:
    void reloadsOnlyOnChannelEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("created") << u"channel_created"_s << true;
        QTest::newRow("updated") << u"channel_updated"_s << true;
        QTest::newRow("deleted") << u"channel_deleted"_s << true;
        // The last two rows are events that arrive on the same topic but do not alter the tree.
        QTest::newRow("presence") << u"presence_update"_s << false;
        QTest::newRow("activity") << u"channel_activity"_s << false;
    }
    void reloadsOnlyOnChannelEvents()
    {
        QFETCH(QString, event);
        QFETCH(bool, reloads);
        ServerRig rig;
        QVERIFY(rig.connect());
        rig.answers[kTreeKey] = treeAnswer({u"general"_s});
        ChannelCacheNotifier cache;
        ChannelsNotifier notifier(u"s1"_s, *rig.api, rig.realtime.get(), &cache, true);
        QTRY_COMPARE(notifier.status(), LoadStatus::data);
        QVERIFY(rig.joined(u"server:s1"_s));
        // The loaded tree has also been written to the shared cache, under the id that
        // treeAnswer() derives from the name.
        QVERIFY(cache.find(u"c-general"_s).has_value());

        LogCapture log;
        // Changed before the push, so whichever reload comes first already finds the second
        // channel.
        rig.answers[kTreeKey] = treeAnswer({u"general"_s, u"news"_s});
        rig.push(u"server:s1"_s, event);
        // Frames are handled in order, so once the marker has been handled the event before it has too.
        rig.push(u"server:s1"_s, u"channel_deleted"_s, QJsonObject{{u"id"_s, u"marker"_s}});
        QTRY_VERIFY(log.has(reloadLine(u"channel_deleted"_s)));
        // By now the event has been handled, so a missing line means it was ignored and not merely
        // late.
        QCOMPARE(log.has(reloadLine(event)), reloads);
        QTRY_COMPARE(channelNames(notifier), (QStringList{u"general"_s, u"news"_s}));
        // The marker reloads in every row and gives one line. An event that reloads adds the
        // second.
        QCOMPARE(log.countContaining(u"— reloading channels"_s), reloads ? 2 : 1);
        // The first load and the marker make two requests, and a reloading event makes three.
        // Waiting only ensures that at least that many came, so the exact count is compared next.
        QVERIFY(rig.waitForRequests(kTree, reloads ? 3 : 2));
        QCOMPARE(rig.requestsTo(kTree), reloads ? 3 : 2);
    }

    void everyEventReloadsAndEachAnswerReplacesTheTree()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        ChannelsNotifier notifier(u"s1"_s, *rig.api, rig.realtime.get(), nullptr, true);
        // The tree has no scripted answer in this test, so each request is parked and the test
        // chooses when it is answered.
        QVERIFY(rig.waitForPending(1));
        rig.pending.takeFirst()->respond(200, treeAnswer({u"a"_s}));
        QTRY_COMPARE(notifier.status(), LoadStatus::data);

        for (int i = 0; i < 3; ++i)
            rig.push(u"server:s1"_s, u"channel_updated"_s);
        // Three events give three open requests at the same time: a reload neither waits for the
        // one before it nor is merged with it.
        QVERIFY(rig.waitForPending(3));
        // The trees differ from each other and from the first one, "a", so each wait can only be
        // met by the answer just given. "a" disappears with the first of them, which shows that
        // answers replace the tree and are not added to it.
        const QList<QStringList> trees{{u"b"_s}, {u"b"_s, u"c"_s}, {u"b"_s, u"c"_s, u"d"_s}};
        for (const QStringList &tree : trees) {
            rig.pending.takeFirst()->respond(200, treeAnswer(tree));
            QTRY_COMPARE(channelNames(notifier), tree);
        }
    }

    void failedReloadKeepsTheLastTree()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        ChannelsNotifier notifier(u"s1"_s, *rig.api, rig.realtime.get(), nullptr, true);
        QVERIFY(rig.waitForPending(1));
        rig.pending.takeFirst()->respond(200, treeAnswer({u"a"_s}));
        QTRY_COMPARE(notifier.status(), LoadStatus::data);
        // Counted from here, after the first load, so that only the two reloads can add to it.
        int changes = 0;
        connect(&notifier, &ChannelsNotifier::changed, this, [&] { ++changes; });

        rig.push(u"server:s1"_s, u"channel_created"_s);
        QVERIFY(rig.waitForPending(1));
        // Held on to after it leaves the pending list, because its socket is watched below.
        auto failing = rig.pending.takeFirst();
        failing->respond(500, R"({"error":"boom"})");
        // The socket being gone or closed shows that the 500 has been sent off before the next
        // event is pushed.
        QTRY_VERIFY(failing->socket.isNull() || failing->socket->state() != QAbstractSocket::ConnectedState);
        // The failure is swallowed: the next event still reloads, and the tree never went away.
        rig.push(u"server:s1"_s, u"channel_created"_s);
        QVERIFY(rig.waitForPending(1));
        rig.pending.takeFirst()->respond(200, treeAnswer({u"a"_s, u"b"_s}));
        QTRY_COMPARE(channelNames(notifier), (QStringList{u"a"_s, u"b"_s}));
        // Only the successful reload announces a change. The failed one would have made it two.
        QCOMPARE(changes, 1);
        // The failed reload has not left the notifier in the error state, unlike a failed first
        // load, which has no tree to fall back on.
        QCOMPARE(notifier.status(), LoadStatus::data);
    }

    void firstFetchFailureIsTheValue()
    {
        ServerRig rig;
        rig.answers[kTreeKey] = R"({"error":"Server not found"})";
        rig.statuses[kTreeKey] = 404;
        // Neither a realtime manager nor a cache is passed: the notifier loads over REST without
        // them.
        ChannelsNotifier notifier(u"s1"_s, *rig.api, nullptr, nullptr, true);
        QTRY_COMPARE(notifier.status(), LoadStatus::error);
        QVERIFY(notifier.error().isError());
        // The text shown to the user is the "error" field of the answer's body.
        QCOMPARE(friendlyApiError(notifier.error()), u"Server not found"_s);
    }

    void reloadsWhenTheConnectionReturns()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        rig.answers[kTreeKey] = treeAnswer({u"a"_s});
        ChannelsNotifier notifier(u"s1"_s, *rig.api, rig.realtime.get(), nullptr, true);
        QTRY_COMPARE(notifier.status(), LoadStatus::data);
        QCOMPARE(rig.requestsTo(kTree), 1);

        // Set while still connected, and no event is pushed for it. The new channel can only be
        // noticed through a reload caused by the return of the connection.
        rig.answers[kTreeKey] = treeAnswer({u"a"_s, u"missed"_s});
        rig.peer.dropClients();
        // The clock may only be advanced once the manager has noticed the loss. Before that there
        // is no reconnect attempt waiting for the time to pass.
        QTRY_COMPARE(rig.realtime->state(), ConnectionState::reconnecting);
        // The rig's clock is manual, so the reconnect delay passes at once and without real
        // waiting.
        rig.clock.advance(1s);
        QTRY_COMPARE(rig.realtime->state(), ConnectionState::connected);
        QTRY_COMPARE(channelNames(notifier), (QStringList{u"a"_s, u"missed"_s}));
        // Exactly one more request: the return of the connection fetches the tree once.
        QCOMPARE(rig.requestsTo(kTree), 2);
        // The topic was joined again on the new connection.
        QTRY_VERIFY(std::any_of(rig.peer.received.begin(), rig.peer.received.end(), [](const auto &r) {
            // rig.joined() would already be true from the first connection, so the connection
            // number has to be checked too.
            return r.connection == 2 && r.event() == u"phx_join"_s && r.topic() == u"server:s1"_s;
        }));
    }

    void lateAnswersAreDroppedAfterTheSessionChanges()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        ServerSession session(*rig.api, rig.realtime.get());
        // Guarded pointers, because the session deletes these objects later and the test has to
        // see that happen.
        QPointer<ChannelsNotifier> before = session.channels(u"s1"_s);
        QPointer<MembersNotifier> members = session.members(u"s1"_s);
        // One request for the tree and one for the members, both left open until after the reset.
        QVERIFY(rig.waitForPending(2));
        QTRY_VERIFY(rig.joined(u"server:s1"_s));

        // Both holders are disposed before reset() returns but still exist at that point, so
        // isDisposed() can be asked. Their deletion is awaited further down.
        session.reset(false);
        QVERIFY(before->isDisposed());
        QVERIFY(members->isDisposed());
        for (const ExchangePtr &exchange : std::as_const(rig.pending)) {
            // Told apart by path, so it does not matter which of the two requests arrived first.
            if (exchange->request.path() == u"/api"_s + kTree)
                exchange->respond(200, treeAnswer({u"late"_s}));
            else
                exchange->respond(200, R"({"members":[{"user_id":"u1","status":1}]})");
        }
        rig.pending.clear();
        // Waits until both late answers are out, then lets the event loop run. Otherwise the empty
        // cache below could just mean that nothing had arrived yet.
        QTRY_COMPARE(rig.http.answeredClosed, 2);
        QCoreApplication::processEvents();
        // The topic is left once for each holder that had joined it.
        QTRY_COMPARE(rig.peer.framesWith(u"phx_leave"_s, u"server:s1"_s).size(), 1);
        QTRY_VERIFY(before.isNull());
        QVERIFY(members.isNull());
        // The late tree has not reached the cache, so no channel of the old session can show up in
        // the next.
        QVERIFY(session.channelCache()->channels().isEmpty());

        // Signed out, a tree is empty and joins nothing.
        const int joins = rig.peer.framesWith(u"phx_join"_s, u"server:s1"_s).size();
        ChannelsNotifier *after = session.channels(u"s1"_s);
        QVERIFY(after != nullptr);
        // Checked without waiting: the signed-out tree has its empty value from the start and does
        // not pass through loading.
        QCOMPARE(after->status(), LoadStatus::data);
        QVERIFY(after->categories().isEmpty());
        QCOMPARE(rig.peer.framesWith(u"phx_join"_s, u"server:s1"_s).size(), joins);
    }

    void aDisposedTreeDropsItsAnswer()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        ChannelCacheNotifier cache;
        ChannelsNotifier notifier(u"s1"_s, *rig.api, rig.realtime.get(), &cache, true);
        QVERIFY(rig.waitForPending(1));
        // Disposed while its request is still open, so the answer below arrives for a notifier
        // that no longer wants it.
        notifier.dispose();
        rig.pending.takeFirst()->respond(200, treeAnswer({u"late"_s}));
        QTRY_COMPARE(rig.http.answeredClosed, 1);
        QCoreApplication::processEvents();
        // The status stays as it was at disposal, since the dropped answer turns it into neither
        // data nor an error.
        QCOMPARE(notifier.status(), LoadStatus::loading);
        QVERIFY(notifier.categories().isEmpty());
        QVERIFY(cache.channels().isEmpty());
        // A disposed tree is not rebuilt either.
        notifier.rebuild();
        // Only the first request was ever made, so rebuild() has returned without fetching.
        QCOMPARE(rig.requestsTo(kTree), 1);
    }

    void createChannelSendsTheTypeCode_data()
    {
        // The enum travels as an int and is cast back in the test, so the column needs no type of
        // its own. The second column is the number expected in the posted body.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::newRow("text") << int(ChannelType::text) << 0;
        QTest::newRow("voice") << int(ChannelType::voice) << 1;
        QTest::newRow("game") << int(ChannelType::game) << 5;
    }
    void createChannelSendsTheTypeCode()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        ServerRig rig;
        QVERIFY(rig.connect());
        rig.answers[kTreeKey] = treeAnswer({u"a"_s});
        // The answer says "voice" in every row, so it says nothing about the type that was asked
        // for. That is checked on the request.
        rig.answers[u"POST /api/servers/s1/channels"_s] =
            R"({"channel":{"id":"new","server_id":"s1","name":"Ops Room","type":"voice","created_at":"2025-01-02T03:04:05.000Z"}})";
        ChannelsNotifier notifier(u"s1"_s, *rig.api, rig.realtime.get(), nullptr, true);
        QTRY_COMPARE(notifier.status(), LoadStatus::data);

        const Channel created = awaitTask(notifier.createChannel(u"cat-1"_s, u"Ops Room"_s, ChannelType(type)));
        QCOMPARE(created.id, u"new"_s);
        const auto posts = rig.http.requestsTo(u"/api/servers/s1/channels"_s);
        // Fetching the tree and creating a channel use the same path, so the method is needed to
        // find the post.
        const auto post = std::find_if(posts.begin(), posts.end(), [](const auto &r) { return r.method == "POST"; });
        QVERIFY(post != posts.end());
        // The whole body is compared, so an extra or missing key fails as well as a wrong code.
        QCOMPARE(QJsonDocument::fromJson(post->body).object(),
                 (QJsonObject{{u"name"_s, u"Ops Room"_s}, {u"type"_s, code}, {u"category_id"_s, u"cat-1"_s}}));
        // Rebuilt: the tree is fetched again and the topic renewed.
        QVERIFY(rig.waitForRequests(kTree, 2));
        // One leave frame shows that the first subscription was given up and not simply kept
        // beside the new one.
        QTRY_COMPARE(rig.peer.framesWith(u"phx_leave"_s, u"server:s1"_s).size(), 1);
        QTRY_COMPARE(notifier.status(), LoadStatus::data);
    }

    void presenceMovesAMemberBetweenGroups()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        MembersNotifier members(u"s1"_s, *rig.api, rig.realtime.get());
        QVERIFY(rig.waitForPending(1));
        QTRY_VERIFY(rig.joined(u"server:s1"_s));
        rig.pending.takeFirst()->respond(200, R"({"members":[
            {"user_id":"u1","username":"ann","status":0},
            {"user_id":"u2","username":"bob","status":1}]})");
        QTRY_COMPARE(members.status(), LoadStatus::data);
        // Ann starts with status 0 and bob with 1, so only bob is online.
        QCOMPARE(onlineMembers(members.members()).size(), 1);

        // Status 2 puts ann among the online members as well, and status 0 then takes bob out.
        rig.push(u"server:s1"_s, u"presence_update"_s, QJsonObject{{u"user_id"_s, u"u1"_s}, {u"status"_s, 2}});
        QTRY_COMPARE(onlineMembers(members.members()).size(), 2);
        rig.push(u"server:s1"_s, u"presence_update"_s, QJsonObject{{u"user_id"_s, u"u2"_s}, {u"status"_s, 0}});
        QTRY_COMPARE(offlineMembers(members.members()).size(), 1);
        QCOMPARE(offlineMembers(members.members()).first().userId, u"u2"_s);
        QCOMPARE(members.members().first().userId, u"u1"_s); // order kept
    }

    // Another user joining or leaving reaches every member list of that server as it happens.
    void membershipEventsReachTheList_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QStringList>("expected"); // shown names in list order

        // Nobody in the starting list has the id u3, so cid can only appear by being added.
        const QJsonObject cid{{u"user_id"_s, u"u3"_s}, {u"username"_s, u"cid"_s}, {u"status"_s, 1}};
        // The nickname is what is shown when there is one, so a replaced record is visible as
        // "Annie" in the first place.
        const QJsonObject annRenamed{{u"user_id"_s, u"u1"_s}, {u"username"_s, u"ann"_s}, {u"nickname"_s, u"Annie"_s}};
        QTest::newRow("a new member is added last")
            << u"member_joined"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"member"_s, cid}}
            << QStringList{u"ann"_s, u"bob"_s, u"cid"_s};
        QTest::newRow("a listed member is replaced in place")
            << u"member_joined"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"member"_s, annRenamed}}
            << QStringList{u"Annie"_s, u"bob"_s};
        QTest::newRow("a member who left is removed")
            << u"member_left"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"user_id"_s, u"u1"_s}}
            << QStringList{u"bob"_s};
        // The event is pushed on the topic of s1 but names s9. The server id in the payload
        // decides, not the topic it came on.
        QTest::newRow("another server's join is ignored")
            << u"member_joined"_s << QJsonObject{{u"server_id"_s, u"s9"_s}, {u"member"_s, cid}}
            << QStringList{u"ann"_s, u"bob"_s};
        // The member object has a name but no user id, so there is nothing to list it under.
        QTest::newRow("a join without a member record is ignored")
            << u"member_joined"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"member"_s, QJsonObject{{u"username"_s, u"x"_s}}}}
            << QStringList{u"ann"_s, u"bob"_s};
        // A new name and picture chosen in the profile editor, or a new role.
        const QJsonObject annProfile{{u"user_id"_s, u"u1"_s}, {u"username"_s, u"ann"_s}, {u"display_name"_s, u"Ann B"_s},
                                     {u"avatar_url"_s, u"http://cdn.test/ann.png"_s}, {u"role_id"_s, u"r1"_s}, {u"status"_s, 0}};
        // Without a nickname the display name is shown, hence "Ann B" and not "ann".
        QTest::newRow("an update replaces the member where it stands")
            << u"member_updated"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"member"_s, annProfile}}
            << QStringList{u"Ann B"_s, u"bob"_s};
        // Unlike a join, an update only touches members already listed, so the same record of cid
        // that was added above leaves the list alone here.
        QTest::newRow("an update of someone not listed adds nobody")
            << u"member_updated"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"member"_s, cid}}
            << QStringList{u"ann"_s, u"bob"_s};
        QTest::newRow("another server's update is ignored")
            << u"member_updated"_s << QJsonObject{{u"server_id"_s, u"s9"_s}, {u"member"_s, annProfile}}
            << QStringList{u"ann"_s, u"bob"_s};
    }
    void membershipEventsReachTheList()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QStringList, expected);
        ServerRig rig;
        QVERIFY(rig.connect());
        MembersNotifier members(u"s1"_s, *rig.api, rig.realtime.get());
        QVERIFY(rig.waitForPending(1));
        // The event below would be lost if it were pushed before the topic was joined.
        QTRY_VERIFY(rig.joined(u"server:s1"_s));
        rig.pending.takeFirst()->respond(200, R"({"members":[
            {"user_id":"u1","username":"ann","status":0},
            {"user_id":"u2","username":"bob","status":1}]})");
        QTRY_COMPARE(members.status(), LoadStatus::data);

        rig.push(u"server:s1"_s, event, payload);
        // Frames are handled in order: once the marker shows, the event before it has been applied.
        rig.push(u"server:s1"_s, u"presence_update"_s, QJsonObject{{u"user_id"_s, u"u2"_s}, {u"status"_s, 3}});
        // Bob starts with status 1, and no row removes him or sets him to 3, so this can only come
        // from the marker.
        QTRY_VERIFY(std::any_of(members.members().begin(), members.members().end(),
                                [](const ServerMemberInfo &m) { return m.userId == u"u2"_s && m.status == 3; }));
        QStringList names;
        for (const ServerMemberInfo &member : members.members())
            names << memberShownName(member);
        QCOMPARE(names, expected);
        // What is shown for a member is exactly the record that arrived: picture and role included.
        const QJsonObject sent = payload[u"member"_s].toObject();
        // Only the row that shows "Ann B" gets as far as the comparison. The member_left row has
        // no "member" object, and in the other rows the name check is false.
        for (const ServerMemberInfo &member : members.members())
            if (member.userId == sent[u"user_id"_s].toString() && names.contains(u"Ann B"_s))
                QCOMPARE(member, ServerMemberInfo::fromJson(sent));
        // Nothing was fetched again for it.
        QCOMPARE(rig.requestsTo(u"/servers/s1/members"_s), 1);
    }

    // Views ask the session for a tree on every binding evaluation; each ask must not wire the
    // tree to the breadcrumb once more.
    void sessionWiresEachTreeOnce()
    {
        ServerRig rig;
        QVERIFY(rig.connect());
        rig.answers[kTreeKey] = treeAnswer({u"general"_s});
        ServerSession session(*rig.api, rig.realtime.get());
        AppRouter router;
        session.attachRouter(&router);
        int crumbQueries = 0;
        // Counts how often the router asks for the names, which makes the wiring between tree and
        // breadcrumb measurable.
        router.setCrumbSource([&](const QString &path) {
            ++crumbQueries;
            return session.crumbNames(path);
        });
        ChannelsNotifier *tree = session.channels(u"s1"_s);
        // Six calls in all, counting the one above, and each must return the same object.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(session.channels(u"s1"_s), tree);
        QTRY_COMPARE(tree->status(), LoadStatus::data);
        // Loading the tree may already have caused queries, so counting starts afresh.
        crumbQueries = 0;
        // One change must lead to one query. With a connection added at each ask, this single
        // signal would cause six.
        emit tree->changed();
        QCOMPARE(crumbQueries, 1);
    }
};

// The test needs an event loop for its sockets and signals but shows no windows, so the main
// function without a GUI is enough.
QTEST_GUILESS_MAIN(TestChannelsNotifier)
#include "tst_channels_notifier.moc"

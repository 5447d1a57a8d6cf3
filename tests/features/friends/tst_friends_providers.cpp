/*
 * Checks the friends, pending-request and blocked-user lists of `FriendsModule` against a scripted
 * server. Most tests start from `LoadedFriends`, run one action, event or reset, and then compare
 * two things: what the lists hold and how many GETs were sent. Together these tell an entry edited
 * locally from a list fetched again. Actions are awaited, but the reloads they or an event set off
 * are polled for, followed by a short wait that exposes requests nobody expected.
 */
#include "core/network/request_error.h"
#include "features/friends/domain/friends_module.h"
#include "features/notifications/notification_rig.h"
#include "features/servers/server_rig.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The id doubles as the username, and status 0 is the same value a record without a status gets.
QJsonObject person(const QString &id)
{
    return QJsonObject{{u"id"_s, id}, {u"username"_s, id}, {u"status"_s, 0}};
}

// Friends and blocked users share one entry shape and differ in the top-level `key`. The
// friendship id is derived from the user id: "u1" gets "fs-u1".
QByteArray friendsAnswer(const QString &key, const QStringList &userIds)
{
    QJsonArray list;
    for (const QString &id : userIds)
        list.append(QJsonObject{{u"friendship_id"_s, u"fs-"_s + id}, {u"user"_s, person(id)}});
    return QJsonDocument(QJsonObject{{key, list}}).toJson(QJsonDocument::Compact);
}

// Requests as "<friendship id>:<direction>".
QByteArray pendingAnswer(const QStringList &requests)
{
    QJsonArray list;
    // "fs10:incoming" becomes friendship "fs10", direction "incoming" and user "u-fs10". The colon
    // is required, because `parts[1]` is read without a check.
    for (const QString &request : requests) {
        const QStringList parts = request.split(u':');
        list.append(QJsonObject{{u"friendship_id"_s, parts[0]}, {u"direction"_s, parts[1]},
                                {u"user"_s, person(u"u-"_s + parts[0])}});
    }
    return QJsonDocument(QJsonObject{{u"requests"_s, list}}).toJson(QJsonDocument::Compact);
}

// Serves the friends and the blocked list alike, since both hold `FriendInfo`.
QStringList userIdsOf(const QList<FriendInfo> &list)
{
    QStringList ids;
    for (const FriendInfo &f : list)
        ids << f.userId;
    return ids;
}

// Compares by friendship id, the same id that `acceptRequest` and `rejectRequest` take.
QStringList requestIdsOf(const QList<PendingRequest> &list)
{
    QStringList ids;
    for (const PendingRequest &r : list)
        ids << r.friendshipId;
    return ids;
}

// Turns an action name from a test row into a call and hands back its task for the caller to
// await. The argument's meaning depends on the action: a user id for `removeFriend`, `block` and
// `unblock`, a username for `sendRequest`, a friendship id for `acceptRequest` and
// `rejectRequest`. Names that match no branch end in `unblock`, so a new action needs a branch of
// its own.
QCoro::Task<> run(FriendsModule &module, const QString &action, const QString &argument)
{
    if (action == u"removeFriend"_s)
        return module.friendsProvider()->removeFriend(argument);
    if (action == u"sendRequest"_s)
        return module.pendingRequestsProvider()->sendRequest(argument);
    if (action == u"acceptRequest"_s)
        return module.pendingRequestsProvider()->acceptRequest(argument);
    if (action == u"rejectRequest"_s)
        return module.pendingRequestsProvider()->rejectRequest(argument);
    if (action == u"block"_s)
        return module.blockedUsersProvider()->block(argument);
    return module.blockedUsersProvider()->unblock(argument);
}

// A module whose three lists have loaded once; afterwards the server answers with other lists, so
// a reload shows in what the lists hold.
struct LoadedFriends {
    // Must stay above `module`: members are built in this order and destroyed in reverse, and the
    // module is constructed with the rig's API object.
    ServerRig rig;
    FriendsModule module;

    explicit LoadedFriends(NotificationsNotifier *events = nullptr)
        : module(*rig.api, events)
    {
        // These first answers have to be in place before a provider is asked for, because asking
        // starts the load.
        rig.answers[u"GET /api/friends"_s] = friendsAnswer(u"friends"_s, {u"u1"_s, u"u2"_s});
        rig.answers[u"GET /api/friends/pending"_s] = pendingAnswer({u"fs10:incoming"_s, u"fs11:outgoing"_s});
        rig.answers[u"GET /api/friends/blocked"_s] = friendsAnswer(u"blocked"_s, {u"u20"_s, u"u21"_s});
        // Starts the blocked list. The other two providers are asked for by `allLoaded()` while it
        // is being polled.
        module.blockedUsersProvider();
        QVERIFY(QTest::qWaitFor([&] { return allLoaded(); }));
        // From here on a reload is visible in the contents: friends gain u10, pending loses fs10
        // and gains fs12, blocked gains u22. Accepting fs10 locally, for example, leaves {fs11},
        // whereas a reload would give {fs11, fs12}.
        rig.answers[u"GET /api/friends"_s] = friendsAnswer(u"friends"_s, {u"u1"_s, u"u2"_s, u"u10"_s});
        rig.answers[u"GET /api/friends/pending"_s] = pendingAnswer({u"fs11:outgoing"_s, u"fs12:outgoing"_s});
        rig.answers[u"GET /api/friends/blocked"_s] = friendsAnswer(u"blocked"_s, {u"u20"_s, u"u21"_s, u"u22"_s});
    }
    // Not a pure query: asking for a provider starts its load if the list isn't in use yet. Tests
    // about unused lists must therefore stay away from it. The `&&` chain also means that the
    // pending list isn't asked for until friends has data.
    bool allLoaded()
    {
        return module.friendsProvider()->status() == LoadStatus::data
            && module.pendingRequestsProvider()->status() == LoadStatus::data
            && module.blockedUsersProvider()->status() == LoadStatus::data;
    }
    // In the order friends, pending, blocked, as in the `loads` columns. Although "/friends" is a
    // prefix of the other two paths, their requests don't count towards it: one load of each list
    // gives {1, 1, 1}.
    QList<int> loads() const
    {
        return {rig.requestsTo(u"/friends"_s), rig.requestsTo(u"/friends/pending"_s),
                rig.requestsTo(u"/friends/blocked"_s)};
    }
};

} // namespace

class TestFriendsProviders : public QObject {
    Q_OBJECT

private slots:
    void readsRecords_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("statusText"); // null: none
        QTest::addColumn<bool>("hasLastSeen");
        QTest::addColumn<int>("status");
        // The spaces around "busy" are kept. Blank text is treated as none, as the next row shows,
        // but other text isn't trimmed.
        QTest::newRow("display name wins")
            << QByteArray(R"({"user":{"username":"ann","display_name":"Ann","status":2,"status_text":" busy ",
                             "last_seen_at":"2026-01-02T03:04:05Z"}})")
            << u"Ann"_s << QVariant(u" busy "_s) << true << 2;
        QTest::newRow("status text of spaces is none")
            << QByteArray(R"({"user":{"username":"ann","status_text":"   "}})") << u"ann"_s << QVariant() << false << 0;
        // A missing or null user gives an empty record instead of an error, unlike a conversation
        // without an id, which fails its whole list.
        QTest::newRow("no user object") << QByteArray(R"({"friendship_id":"f"})") << QString() << QVariant() << false << 0;
        QTest::newRow("null user object") << QByteArray(R"({"user":null})") << QString() << QVariant() << false << 0;
        QTest::newRow("date that does not parse")
            << QByteArray(R"({"user":{"username":"bo","last_seen_at":"yesterday"}})") << u"bo"_s << QVariant() << false << 0;
        // A number isn't taken as a timestamp; the date has to be text that parses.
        QTest::newRow("date as a number")
            << QByteArray(R"({"user":{"username":"bo","last_seen_at":1700000000}})") << u"bo"_s << QVariant() << false << 0;
    }
    void readsRecords()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, name);
        QFETCH(QVariant, statusText);
        QFETCH(bool, hasLastSeen);
        QFETCH(int, status);
        const FriendInfo info = FriendInfo::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(info.name(), name);
        // An invalid QVariant in the row stands for an absent status text. Presence is compared
        // first, since the optional may be dereferenced only when it holds a value.
        QCOMPARE(info.statusText.has_value(), statusText.isValid());
        if (statusText.isValid())
            QCOMPARE(*info.statusText, statusText.toString());
        QCOMPARE(info.lastSeen.has_value(), hasLastSeen);
        QCOMPARE(info.status, status);
        // `withStatus` leaves `info` as it is and returns a copy in which the status differs and
        // the name is the same.
        QCOMPARE(info.withStatus(1).status, 1);
        QCOMPARE(info.withStatus(1).name(), name);
    }

    void requestDirection_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("incoming");
        QTest::newRow("incoming") << QByteArray(R"({"direction":"incoming"})") << true;
        // An absent direction falls back to incoming, but a direction that is present must match
        // exactly: "Incoming" with a capital isn't incoming.
        QTest::newRow("missing counts as incoming") << QByteArray(R"({})") << true;
        QTest::newRow("outgoing") << QByteArray(R"({"direction":"outgoing"})") << false;
        QTest::newRow("any other text") << QByteArray(R"({"direction":"Incoming"})") << false;
    }
    void requestDirection()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, incoming);
        QCOMPARE(PendingRequest::fromJson(QJsonDocument::fromJson(json).object()).incoming(), incoming);
    }

    // Each call's request, and what the three lists hold afterwards: local edits change only their
    // own list, reloads bring the server's newer lists.
    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("friends");
        QTest::addColumn<QStringList>("pending");
        QTest::addColumn<QStringList>("blocked");
        QTest::addColumn<QList<int>>("loads"); // GETs of friends, pending, blocked so far

        // These repeat the first answers of `LoadedFriends`, so a change there has to be made here
        // as well.
        const QStringList friendsBefore{u"u1"_s, u"u2"_s};
        const QStringList pendingBefore{u"fs10"_s, u"fs11"_s};
        const QStringList blockedBefore{u"u20"_s, u"u21"_s};
        // The list shrinks without a new GET. A reload would have brought back u1 and added u10.
        QTest::newRow("remove friend by user id")
            << u"removeFriend"_s << u"u1"_s << u"DELETE /api/friends/u1/remove"_s << QByteArray()
            << QStringList{u"u2"_s} << pendingBefore << blockedBefore << QList<int>{1, 1, 1};
        QTest::newRow("send request reloads the requests")
            << u"sendRequest"_s << u"zed"_s << u"POST /api/friends/request"_s << QByteArray(R"({"username":"zed"})")
            << friendsBefore << QStringList{u"fs11"_s, u"fs12"_s} << blockedBefore << QList<int>{1, 2, 1};
        // Two mechanisms in one action: friends is fetched again and gains u10, while pending is
        // edited locally. The absence of fs12 proves the latter, as does its count of 1.
        QTest::newRow("accept drops only that request and reloads friends")
            << u"acceptRequest"_s << u"fs10"_s << u"POST /api/friends/fs10/accept"_s << QByteArray()
            << QStringList{u"u1"_s, u"u2"_s, u"u10"_s} << QStringList{u"fs11"_s} << blockedBefore
            << QList<int>{2, 1, 1};
        QTest::newRow("reject drops only that request")
            << u"rejectRequest"_s << u"fs11"_s << u"DELETE /api/friends/fs11/reject"_s << QByteArray()
            << friendsBefore << QStringList{u"fs10"_s} << blockedBefore << QList<int>{1, 1, 1};
        // u22 gets into the blocked list through the reload; the expected contents are the second
        // answers of `LoadedFriends` throughout.
        QTest::newRow("block reloads all three")
            << u"block"_s << u"u22"_s << u"POST /api/friends/block"_s << QByteArray(R"({"user_id":"u22"})")
            << QStringList{u"u1"_s, u"u2"_s, u"u10"_s} << QStringList{u"fs11"_s, u"fs12"_s}
            << QStringList{u"u20"_s, u"u21"_s, u"u22"_s} << QList<int>{2, 2, 2};
        QTest::newRow("unblock drops only that person")
            << u"unblock"_s << u"u20"_s << u"DELETE /api/friends/block/u20"_s << QByteArray() << friendsBefore
            << pendingBefore << QStringList{u"u21"_s} << QList<int>{1, 1, 1};
    }
    void actions()
    {
        QFETCH(QString, action);
        QFETCH(QString, argument);
        QFETCH(QString, request);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, friends);
        QFETCH(QStringList, pending);
        QFETCH(QStringList, blocked);
        QFETCH(QList<int>, loads);
        LoadedFriends f;
        // The `request` column has the same "METHOD /path" form as the keys of `answers`, so it
        // can be used directly.
        f.rig.answers[request] = R"({"ok":true})";

        awaitTask(run(f.module, action, argument));
        // Awaiting the action doesn't have to cover the reloads it sets off, so their counts and
        // results are polled for.
        QVERIFY(QTest::qWaitFor([&] { return f.loads() == loads && f.allLoaded(); }));
        // Nothing else is on its way.
        QTest::qWait(50);
        QCOMPARE(f.loads(), loads);

        // Splits "POST /api/friends/block" into method and path. The action paths differ from
        // those of the three list GETs, so exactly one request is expected there.
        const QStringList parts = request.split(u' ');
        const QList<ScriptedRequest> sent = f.rig.http.requestsTo(parts[1]);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromLatin1(sent[0].method), parts[0]);
        // Both bodies are parsed before comparison, so key order and spacing don't matter. Rows
        // with an empty body leave the body unchecked.
        if (!body.isEmpty())
            QCOMPARE(QJsonDocument::fromJson(sent[0].body), QJsonDocument::fromJson(body));
        QCOMPARE(userIdsOf(f.module.friendsProvider()->friends()), friends);
        QCOMPARE(requestIdsOf(f.module.pendingRequestsProvider()->requests()), pending);
        QCOMPARE(userIdsOf(f.module.blockedUsersProvider()->blocked()), blocked);
    }

    void failedActionsChangeNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("request");
        QTest::newRow("remove") << u"removeFriend"_s << u"u1"_s << u"DELETE /api/friends/u1/remove"_s;
        QTest::newRow("send") << u"sendRequest"_s << u"zed"_s << u"POST /api/friends/request"_s;
        QTest::newRow("accept") << u"acceptRequest"_s << u"fs10"_s << u"POST /api/friends/fs10/accept"_s;
        QTest::newRow("reject") << u"rejectRequest"_s << u"fs11"_s << u"DELETE /api/friends/fs11/reject"_s;
        QTest::newRow("block") << u"block"_s << u"u22"_s << u"POST /api/friends/block"_s;
        QTest::newRow("unblock") << u"unblock"_s << u"u20"_s << u"DELETE /api/friends/block/u20"_s;
    }
    void failedActionsChangeNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, argument);
        QFETCH(QString, request);
        LoadedFriends f;
        f.rig.answers[request] = R"({"error":"Nope"})";
        // The status makes the request fail; the body merely has the form of an error answer.
        f.rig.statuses[request] = 404;

        QVERIFY_THROWS_EXCEPTION(RequestError, awaitTask(run(f.module, action, argument)));
        QTest::qWait(50);
        // Unchanged counts rule out a reload after the failure, and the contents below rule out a
        // local edit made before the server had answered.
        QCOMPARE(f.loads(), (QList<int>{1, 1, 1}));
        QCOMPARE(userIdsOf(f.module.friendsProvider()->friends()), (QStringList{u"u1"_s, u"u2"_s}));
        QCOMPARE(requestIdsOf(f.module.pendingRequestsProvider()->requests()), (QStringList{u"fs10"_s, u"fs11"_s}));
        QCOMPARE(userIdsOf(f.module.blockedUsersProvider()->blocked()), (QStringList{u"u20"_s, u"u21"_s}));
    }

    void loadStates()
    {
        ServerRig rig;
        rig.answers[u"GET /api/friends"_s] = R"({"error":"down"})";
        rig.statuses[u"GET /api/friends"_s] = 500;
        FriendsModule module(*rig.api, nullptr);
        FriendsNotifier *friends = module.friendsProvider();
        // Still loading right after the call, because the answer arrives through the event loop,
        // which hasn't run yet.
        QCOMPARE(friends->status(), LoadStatus::loading);
        QVERIFY(QTest::qWaitFor([&] { return friends->status() == LoadStatus::error; }));
        QVERIFY(!friends->hasValue());
        QVERIFY(friends->error().isError());

        // Without a status entry the request succeeds again, so the next reload also has to clear
        // the earlier error.
        rig.statuses.remove(u"GET /api/friends"_s);
        rig.answers[u"GET /api/friends"_s] = friendsAnswer(u"friends"_s, {u"u1"_s});
        awaitTask(friends->reload());
        QCOMPARE(friends->status(), LoadStatus::data);
        QVERIFY(!friends->error().isError());

        // A later failure keeps the list it had.
        rig.statuses[u"GET /api/friends"_s] = 500;
        // The stored body is still a valid friends list, but the 500 decides. Unlike a failed
        // action, a failed reload doesn't throw: the await returns normally and the failure shows
        // in `status()`.
        awaitTask(friends->reload());
        QCOMPARE(friends->status(), LoadStatus::error);
        QVERIFY(friends->hasValue());
        QCOMPARE(userIdsOf(friends->friends()), QStringList{u"u1"_s});
    }

    void newestLoadWins()
    {
        ServerRig rig; // nothing answered: both loads wait in `pending`
        FriendsModule module(*rig.api, nullptr);
        FriendsNotifier *friends = module.friendsProvider();
        // A second load starts while the one from `friendsProvider()` is still open, so
        // `pending[0]` is the older request and `pending[1]` the newer.
        friends->refresh();
        QVERIFY(rig.waitForPending(2));
        rig.pending[1]->respond(200, friendsAnswer(u"friends"_s, {u"new"_s}));
        QVERIFY(QTest::qWaitFor([&] { return friends->status() == LoadStatus::data; }));
        // The older answer arrives last. Were it applied, "new" would be replaced by outdated
        // data; the wait below gives that a chance to show.
        rig.pending[0]->respond(200, friendsAnswer(u"friends"_s, {u"old"_s}));
        QTest::qWait(50);
        QCOMPARE(userIdsOf(friends->friends()), QStringList{u"new"_s});
    }

    // Friendship events on the user's topic reload the lists they touch, and only lists already in use.
    void eventsReloadLists_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QList<int>>("loads");
        // Counts include the first load, so {1, 2, 1} means that pending alone was fetched again.
        QTest::newRow("friend request") << u"friend_request"_s << QList<int>{1, 2, 1};
        QTest::newRow("friend accepted") << u"friend_accepted"_s << QList<int>{2, 2, 1};
        QTest::newRow("friendship removed") << u"friendship_removed"_s << QList<int>{2, 2, 1};
        // An event of another kind on the same topic must leave the three lists alone.
        QTest::newRow("mention") << u"mention"_s << QList<int>{1, 1, 1};
    }
    void eventsReloadLists()
    {
        QFETCH(QString, event);
        QFETCH(QList<int>, loads);
        // Declared before `f`, so the notifier outlives the module that was given a pointer to it.
        NotificationRig events;
        events.signIn(u"me"_s);
        LoadedFriends f(events.notifier.get());

        // The payload is empty, so the event's name alone has to decide which lists are reloaded.
        events.deliver(u"user:me"_s, event, QJsonObject{});
        QVERIFY(QTest::qWaitFor([&] { return f.loads() == loads && f.allLoaded(); }));
        // In the mention row the condition above holds at once, so this wait is what would reveal
        // an unwanted reload.
        QTest::qWait(50);
        QCOMPARE(f.loads(), loads);
    }

    void unusedListsStayUnloadedOnEvents()
    {
        NotificationRig events;
        events.signIn(u"me"_s);
        ServerRig rig;
        FriendsModule module(*rig.api, events.notifier.get());
        // With lists in use this event would reload friends and pending. No provider has been
        // asked for here, so no request may go out.
        events.deliver(u"user:me"_s, u"friend_accepted"_s, QJsonObject{});
        QTest::qWait(50);
        QCOMPARE(rig.http.requests.size(), 0);
    }

    void resetForgetsTheLists()
    {
        LoadedFriends f;
        QSignalSpy swapped(&f.module, &FriendsModule::providersChanged);
        f.module.reset();
        QCOMPARE(swapped.size(), 1);
        FriendsNotifier *friends = f.module.friendsProvider();
        QCOMPARE(friends->status(), LoadStatus::loading);
        QVERIFY(!friends->hasValue());
        QVERIFY(QTest::qWaitFor([&] { return friends->status() == LoadStatus::data; }));
        // u10 appears only in the second answers, so its presence shows a fresh load and not the
        // list from before the reset.
        QCOMPARE(userIdsOf(friends->friends()), (QStringList{u"u1"_s, u"u2"_s, u"u10"_s}));
    }
};

QTEST_MAIN(TestFriendsProviders)
#include "tst_friends_providers.moc"

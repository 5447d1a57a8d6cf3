/*
 * Checks the direct-message list against scripted HTTP answers: how a conversation is parsed,
 * loaded, opened and refreshed. A test stores a JSON body in `rig.answers` under "METHOD /path"
 * before the call that asks for it, then compares the ids the notifier holds. Tests that build a
 * `DmsNotifier` themselves await `reload()` or `openDm()`. Tests that go through `DmsModule` poll
 * instead, because there `dmsProvider()` or an event starts the load and no task comes back to
 * await.
 */
#include "core/network/request_error.h"
#include "features/dms/domain/dms_module.h"
#include "features/notifications/notification_rig.h"
#include "features/servers/server_rig.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The id doubles as the username and there is no display name, so an expected value can be worked
// out from the id alone.
QJsonObject member(const QString &userId)
{
    return QJsonObject{{u"user_id"_s, userId}, {u"username"_s, userId}, {u"status"_s, 1}};
}

// Names are derived from the id: "a" becomes "dm a", which `keepsTheServersOrder` looks up through
// `nameOf`. The default members are the signed-in "me" and one other person.
QJsonObject conversation(const QString &id, const QStringList &memberIds = {u"me"_s, u"x"_s})
{
    QJsonArray members;
    for (const QString &m : memberIds)
        members.append(member(m));
    return QJsonObject{{u"id"_s, id}, {u"name"_s, u"dm "_s + id}, {u"type"_s, 1}, {u"members"_s, members}};
}

// Keeps the order of `ids`. An empty list gives `{"dms":[]}`, which is a loaded list without
// entries and not the same as a list that was never loaded.
QByteArray listAnswer(const QStringList &ids)
{
    QJsonArray list;
    for (const QString &id : ids)
        list.append(conversation(id));
    return QJsonDocument(QJsonObject{{u"dms"_s, list}}).toJson(QJsonDocument::Compact);
}

QStringList idsOf(const QList<DmInfo> &dms)
{
    QStringList ids;
    for (const DmInfo &dm : dms)
        ids << dm.id;
    return ids;
}

// Text that isn't a JSON object comes back as an empty object, so a typo in a test row shows up as
// missing fields and not as a parse error.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestDmsNotifier : public QObject {
    Q_OBJECT

private slots:
    // What a conversation tile is drawn from, seen from the signed-in user "me".
    void readsConversation_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("peerUserId");
        QTest::addColumn<QString>("initialsName");
        QTest::newRow("one-to-one: the other person")
            << QByteArray(R"({"id":"d1","name":"Bob","type":1,"members":[
                   {"user_id":"me","username":"me"},{"user_id":"b","username":"bob","display_name":"Bobby"}]})")
            << u"Bob"_s << u"b"_s << u"Bobby"_s;
        // The peer is the first member in array order whose id isn't "me": here c, so dave plays
        // no part. The conversation's own name stays the title whatever the number of members.
        QTest::newRow("group keeps its own name, first other member is the peer")
            << QByteArray(R"({"id":"d2","name":"Weekend crew","type":3,"members":[
                   {"user_id":"me"},{"user_id":"c","username":"carol"},{"user_id":"d","username":"dave"}]})")
            << u"Weekend crew"_s << u"c"_s << u"carol"_s;
        QTest::newRow("no name is Direct Message")
            << QByteArray(R"({"id":"d3","members":[{"user_id":"b","username":"bob"}]})")
            << u"Direct Message"_s << u"b"_s << u"bob"_s;
        // With nobody else in the list, the search for another person falls back to the one member
        // there is.
        QTest::newRow("only the signed-in user: that user")
            << QByteArray(R"({"id":"d4","name":"Notes","members":[{"user_id":"me","display_name":"Me"}]})")
            << u"Notes"_s << u"me"_s << u"Me"_s;
        QTest::newRow("no members: empty peer, initials ?")
            << QByteArray(R"({"id":"d5","name":"Empty"})") << u"Empty"_s << QString() << u"?"_s;
        // An empty user id differs from "me", so ghost is picked as the peer. The peer id is then
        // empty while the initials still come from the username.
        QTest::newRow("member without user id counts as another person")
            << QByteArray(R"({"id":"d6","name":"X","members":[{"user_id":"me"},{"username":"ghost"}]})")
            << u"X"_s << QString() << u"ghost"_s;
    }
    void readsConversation()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, peerUserId);
        QFETCH(QString, initialsName);
        // The viewer's id is handed over at this point, not at parsing, so who counts as the peer
        // is settled when the tile is built.
        const QVariantMap tile = DmInfo::fromJson(objectOf(json)).toVariant(u"me"_s);
        QCOMPARE(tile.value(u"name"_s).toString(), title);
        QCOMPARE(tile.value(u"peerUserId"_s).toString(), peerUserId);
        QCOMPARE(tile.value(u"peerInitialsName"_s).toString(), initialsName);
    }

    // One malformed conversation fails the whole list; the list shown before stays.
    void malformedConversationFailsTheLoad_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("missing id") << QByteArray(R"({"name":"x"})");
        QTest::newRow("numeric id") << QByteArray(R"({"id":7})");
        // A missing type is accepted, as the d3 row of `readsConversation_data` shows; a type of
        // the wrong JSON kind is not.
        QTest::newRow("type as text") << QByteArray(R"({"id":"d9","type":"dm"})");
    }
    void malformedConversationFailsTheLoad()
    {
        QFETCH(QByteArray, bad);
        ServerRig rig;
        // The rig is declared first, so it is destroyed after the notifier that was given its API
        // object. The lambda supplies the signed-in user's id.
        DmsNotifier dms(*rig.api, [] { return u"me"_s; });
        rig.answers[u"GET /api/dms"_s] = listAnswer({u"a"_s});
        awaitTask(dms.reload());
        QCOMPARE(dms.status(), LoadStatus::data);

        // The valid conversation "b" stands before the bad one. If the loader skipped bad entries
        // or kept what it had read so far, the list would become "b" instead of staying "a".
        QJsonArray list{conversation(u"b"_s), objectOf(bad)};
        rig.answers[u"GET /api/dms"_s] = QJsonDocument(QJsonObject{{u"dms"_s, list}}).toJson();
        awaitTask(dms.reload());
        // The status describes the latest load, while `hasValue()` tells whether an earlier list
        // is still held. Both can apply at once, so an error doesn't imply an empty list.
        QCOMPARE(dms.status(), LoadStatus::error);
        QVERIFY(dms.hasValue());
        QCOMPARE(idsOf(dms.dms()), QStringList{u"a"_s});
    }

    void keepsTheServersOrder()
    {
        ServerRig rig;
        DmsNotifier dms(*rig.api, [] { return u"me"_s; });
        // z, a, m is neither ascending nor descending, so sorting either way would change the
        // result.
        rig.answers[u"GET /api/dms"_s] = listAnswer({u"z"_s, u"a"_s, u"m"_s});
        awaitTask(dms.reload());
        QCOMPARE(idsOf(dms.dms()), (QStringList{u"z"_s, u"a"_s, u"m"_s}));
        QCOMPARE(dms.nameOf(u"a"_s), u"dm a"_s);
        // An unknown id yields an empty name, not a failure.
        QCOMPARE(dms.nameOf(u"nope"_s), QString());
    }

    // The server answers with the existing conversation or a new one; only a new one changes the list.
    void openDm_data()
    {
        QTest::addColumn<QStringList>("listed"); // empty with `loaded` false: never loaded
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("already listed: unchanged")
            << QStringList{u"a"_s, u"b"_s} << true << u"b"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("new one goes first")
            << QStringList{u"a"_s, u"b"_s} << true << u"c"_s << QStringList{u"c"_s, u"a"_s, u"b"_s};
        QTest::newRow("empty list") << QStringList{} << true << u"c"_s << QStringList{u"c"_s};
        QTest::newRow("list never loaded counts as empty") << QStringList{} << false << u"c"_s << QStringList{u"c"_s};
    }
    void openDm()
    {
        QFETCH(QStringList, listed);
        QFETCH(bool, loaded);
        QFETCH(QString, answered);
        QFETCH(QStringList, after);
        ServerRig rig;
        DmsNotifier dms(*rig.api, [] { return u"me"_s; });
        if (loaded) {
            rig.answers[u"GET /api/dms"_s] = listAnswer(listed);
            awaitTask(dms.reload());
        }
        // Created after the first load, so the signals of that load aren't counted.
        QSignalSpy changed(&dms, &FetchedListHolder::changed);
        rig.answers[u"POST /api/dms"_s]
            = QJsonDocument(QJsonObject{{u"dm"_s, conversation(answered, {u"me"_s, u"peer"_s})}}).toJson();

        const DmInfo dm = awaitTask(dms.openDm(u"peer"_s));
        QCOMPARE(dm.id, answered);
        QCOMPARE(idsOf(dms.dms()), after);
        // In the never-loaded row `after` holds "c", so the expected status is data although no
        // list was fetched: the opened conversation alone makes the list count as loaded.
        QCOMPARE(dms.status(), loaded || !after.isEmpty() ? LoadStatus::data : LoadStatus::loading);
        // No signal is expected exactly when the answered id was already listed: "b" in {a, b}
        // stays silent, "c" must be announced.
        QCOMPARE(changed.isEmpty(), listed.contains(answered));
        // The list and the opening of a conversation share one path, so the GET of the first load
        // has to be filtered out before the POST is examined.
        QList<ScriptedRequest> posts = rig.http.requestsTo(u"/api/dms"_s);
        posts.removeIf([](const ScriptedRequest &r) { return r.method != "POST"; });
        QCOMPARE(posts.size(), 1);
        QCOMPARE(objectOf(posts[0].body), (QJsonObject{{u"user_id"_s, u"peer"_s}}));
        // Counts GET and POST together: 2 is the first load plus the POST, 1 is the POST alone. A
        // reload hidden inside `openDm` would raise either number.
        QCOMPARE(rig.requestsTo(u"/dms"_s), loaded ? 2 : 1);
    }

    void refusedOpenDmPropagatesAndLeavesTheList()
    {
        ServerRig rig;
        DmsNotifier dms(*rig.api, [] { return u"me"_s; });
        rig.answers[u"GET /api/dms"_s] = listAnswer({u"a"_s});
        awaitTask(dms.reload());
        rig.answers[u"POST /api/dms"_s] = R"({"detail":"You cannot message this user"})";
        rig.statuses[u"POST /api/dms"_s] = 403;
        // The exception travels through `awaitTask`. Catching it here, rather than just expecting
        // it, lets the test read the status code.
        try {
            awaitTask(dms.openDm(u"peer"_s));
            QFAIL("the refusal did not reach the caller");
        } catch (const RequestError &e) {
            QCOMPARE(e.statusCode(), 403);
        }
        QCOMPARE(idsOf(dms.dms()), QStringList{u"a"_s});
        QCOMPARE(dms.status(), LoadStatus::data);
    }

    void peerPresence_data()
    {
        QTest::addColumn<QByteArray>("peer");
        QTest::addColumn<QVariantMap>("live");
        QTest::addColumn<int>("presence"); // -1: no dot
        // The live map goes from user id to status. It says 2 for "b" while the first row's own
        // status is 1, so a result of 2 can only come from the map.
        const QVariantMap liveIdle{{u"b"_s, 2}};
        QTest::newRow("live entry wins") << QByteArray(R"({"user_id":"b","status":1})") << liveIdle << 2;
        QTest::newRow("own status without live entry") << QByteArray(R"({"user_id":"b","status":3})") << QVariantMap() << 3;
        // Zero is a real status, which is why -1 stands for no dot.
        QTest::newRow("offline is a dot too") << QByteArray(R"({"user_id":"b","status":0})") << QVariantMap() << 0;
        QTest::newRow("status out of range") << QByteArray(R"({"user_id":"b","status":4})") << QVariantMap() << -1;
        QTest::newRow("status as text") << QByteArray(R"({"user_id":"b","status":"1"})") << QVariantMap() << -1;
        QTest::newRow("fractional status") << QByteArray(R"({"user_id":"b","status":1.5})") << QVariantMap() << -1;
        // Without an id there is no dot at all: the record's own valid status of 1 isn't used
        // either.
        QTest::newRow("no user id, even with a live entry") << QByteArray(R"({"status":1})") << liveIdle << -1;
    }
    void peerPresence()
    {
        QFETCH(QByteArray, peer);
        QFETCH(QVariantMap, live);
        QFETCH(int, presence);
        QCOMPARE(dmPeerPresence(objectOf(peer), live), presence);
    }

    // A conversation started by someone else reloads the list, but only a list already in use.
    void newConversationEventReloadsAListInUse()
    {
        NotificationRig events;
        events.signIn(u"me"_s);
        ServerRig rig;
        rig.answers[u"GET /api/dms"_s] = listAnswer({u"a"_s});
        DmsModule module(*rig.api, [] { return u"me"_s; }, events.notifier.get());
        events.deliver(u"user:me"_s, u"new_dm"_s, QJsonObject{{u"dm"_s, conversation(u"b"_s)}});
        // Runs the event loop for a while, so that a request wrongly started by the event would
        // have time to appear.
        QTest::qWait(50);
        QCOMPARE(rig.http.requests.size(), 0);

        // The first call for the provider starts the first load; the event delivered earlier added
        // no request.
        DmsNotifier *dms = module.dmsProvider();
        QVERIFY(QTest::qWaitFor([&] { return dms->status() == LoadStatus::data; }));
        // The new answer must be in place before the event arrives, since the event sets off the
        // reload.
        rig.answers[u"GET /api/dms"_s] = listAnswer({u"b"_s, u"a"_s});
        events.deliver(u"user:me"_s, u"new_dm"_s, QJsonObject{{u"dm"_s, conversation(u"b"_s)}});
        QVERIFY(QTest::qWaitFor([&] { return idsOf(dms->dms()) == QStringList{u"b"_s, u"a"_s}; }));
        // One GET from `dmsProvider()` and one from the second event. The event carries
        // conversation "b" itself, so the count is what proves that the list was fetched and not
        // patched from the event.
        QCOMPARE(rig.requestsTo(u"/dms"_s), 2);
    }

    void openDmFromViewResolvesWithTheId()
    {
        ServerRig rig;
        rig.answers[u"GET /api/dms"_s] = listAnswer({});
        rig.answers[u"POST /api/dms"_s]
            = QJsonDocument(QJsonObject{{u"dm"_s, conversation(u"d7"_s)}}).toJson();
        DmsModule module(*rig.api, [] { return u"me"_s; }, nullptr);
        QJSEngine engine;
        // `openDmFromView` gets no engine as an argument yet returns a promise; wrapping the
        // module ties it to this engine first.
        engine.newQObject(&module);
        // `newQObject` hands a parentless object to the JavaScript garbage collector. The module
        // lives on the stack, so ownership has to go back to C++ or the collector could delete it.
        QJSEngine::setObjectOwnership(&module, QJSEngine::CppOwnership);
        QJSValue promise = module.openDmFromView(u"peer"_s);
        QJSValue outcome;
        // The outer function captures `store` and returns the callback for `then`, which puts the
        // outcome in `store.r` where C++ can read it.
        QJSValue record = engine.evaluate(u"(function(store) { return function(r) { store.r = r } })"_s);
        QJSValue store = engine.newObject();
        // `then` needs the promise as its `this`, hence `callWithInstance` and not a plain call.
        promise.property(u"then"_s).callWithInstance(promise, {record.call({store})});
        // The promise settles through the event loop. Until then `r` is undefined, so `isObject()`
        // stays false.
        QVERIFY(QTest::qWaitFor([&] { return store.property(u"r"_s).isObject(); }));
        QVERIFY(store.property(u"r"_s).property(u"ok"_s).toBool());
        QCOMPARE(store.property(u"r"_s).property(u"value"_s).toString(), u"d7"_s);
    }

    void resetForgetsTheList()
    {
        ServerRig rig;
        rig.answers[u"GET /api/dms"_s] = listAnswer({u"a"_s});
        DmsModule module(*rig.api, [] { return u"me"_s; }, nullptr);
        DmsNotifier *first = module.dmsProvider();
        QVERIFY(QTest::qWaitFor([&] { return first->status() == LoadStatus::data; }));
        QSignalSpy swapped(&module, &DmsModule::providersChanged);
        module.reset();
        // The signal has already been sent when `reset()` returns; no waiting is needed.
        QCOMPARE(swapped.size(), 1);
        rig.answers[u"GET /api/dms"_s] = listAnswer({u"other"_s});
        DmsNotifier *next = module.dmsProvider();
        // A provider asked for after the reset starts from loading without a value, so the list
        // "a" can't show through while "other" is on its way.
        QCOMPARE(next->status(), LoadStatus::loading);
        QVERIFY(!next->hasValue());
        QVERIFY(QTest::qWaitFor([&] { return next->status() == LoadStatus::data; }));
        QCOMPARE(idsOf(next->dms()), QStringList{u"other"_s});
    }
};

// Needs an event loop but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestDmsNotifier)
#include "tst_dms_notifier.moc"

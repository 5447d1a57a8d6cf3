/*
 * Drives the server list against a scripted backend: creating, joining, leaving, refreshing and
 * resetting. Each test first scripts answers by method and path, then builds a notifier on the
 * rig's client, so a call travels through real requests before its answer changes the list. Checks
 * look at both ends: the names and load status the notifier holds, and the requests the server
 * recorded. A request without a scripted answer stays pending, which lets a test act before the
 * answer arrives.
 */
#include "features/servers/domain/servers_notifier.h"
#include "server_rig.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The answer shared by creating and joining: one server wrapped in a "server" object.
QByteArray serverAnswer(const QString &id, const QString &name)
{
    return QJsonDocument(QJsonObject{{u"server"_s, QJsonObject{{u"id"_s, id}, {u"name"_s, name}, {u"owner_id"_s, u"u1"_s},
                                                              {u"created_at"_s, u"2025-01-02T03:04:05.000Z"_s}}}})
        .toJson(QJsonDocument::Compact);
}

// Keeps the notifier's order, so a comparison also catches an unwanted sort.
QStringList namesOf(const ServersNotifier &notifier)
{
    QStringList names;
    for (const Server &server : notifier.servers())
        names << server.name;
    return names;
}

// A request that was never recorded is read through value(0) as a default one. Its body parses to
// an empty object, so the comparison fails instead of reading past the list.
QJsonObject bodyOf(const ScriptedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class TestServersNotifier : public QObject {
    Q_OBJECT

private slots:
    void createServerBindsTheRepository_data()
    {
        QTest::addColumn<QString>("repo"); // empty: none
        QTest::addColumn<bool>("binds");
        QTest::newRow("owner and name") << u"acme/site"_s << true;
        // A repository without a slash cannot be split into owner and name, so no webhook is
        // requested.
        QTest::newRow("no slash") << u"acme"_s << false;
        QTest::newRow("no repository") << QString() << false;
    }
    void createServerBindsTheRepository()
    {
        QFETCH(QString, repo);
        QFETCH(bool, binds);
        ServerRig rig;
        rig.answers[u"POST /api/servers"_s] = serverAnswer(u"s9"_s, u"Site"_s);
        // General comes first but GitHub ranks higher as a feed channel, so the webhook must name
        // c2. Taking the first channel would give c1.
        rig.answers[u"GET /api/servers/s9/channels"_s] = R"({"categories":[
            {"channels":[{"id":"c1","name":"General"}]},{"channels":[{"id":"c2","name":"GitHub"}]}]})";
        rig.answers[u"POST /api/github/webhooks"_s] = R"({"webhook":{"registration":"reg-1"}})";
        ServersNotifier notifier(*rig.api);

        // The table cannot hold an optional, so an empty cell stands for no repository.
        const std::optional<QString> repository = repo.isEmpty() ? std::nullopt : std::optional<QString>(repo);
        const Server server = awaitTask(notifier.createServer(u"Site"_s, repository, u"dev"_s));
        QCOMPARE(server.id, u"s9"_s);
        // Created before anything loaded: the list is just the new server.
        QCOMPARE(notifier.status(), LoadStatus::data);
        QCOMPARE(namesOf(notifier), QStringList{u"Site"_s});

        // The repository is sent with the creation whenever one was given, even "acme", which
        // leads to no binding afterwards.
        QJsonObject expectedBody{{u"name"_s, u"Site"_s}, {u"template"_s, u"dev"_s}};
        if (repository)
            expectedBody.insert(u"github_repo"_s, repo);
        QCOMPARE(bodyOf(rig.http.requestsTo(u"/api/servers"_s).value(0)), expectedBody);
        const auto hooks = rig.http.requestsTo(u"/api/github/webhooks"_s);
        // A failed QCOMPARE leaves the test function, so hooks.first() below is only reached when
        // there is exactly one request.
        QCOMPARE(hooks.size(), binds ? 1 : 0);
        // The channel tree is only needed to find the feed channel, so without a binding it is not
        // fetched either.
        QCOMPARE(rig.requestsTo(u"/servers/s9/channels"_s), binds ? 1 : 0);
        if (binds)
            QCOMPARE(bodyOf(hooks.first()), (QJsonObject{{u"server_id"_s, u"s9"_s}, {u"channel_id"_s, u"c2"_s},
                                                         {u"repo_owner"_s, u"acme"_s}, {u"repo_name"_s, u"site"_s}}));
    }

    void failedBindingStillCreatesTheServer()
    {
        ServerRig rig;
        rig.answers[u"POST /api/servers"_s] = serverAnswer(u"s9"_s, u"Site"_s);
        rig.answers[u"GET /api/servers/s9/channels"_s] = R"({"categories":[{"channels":[{"id":"c1","name":"general"}]}]})";
        rig.answers[u"POST /api/github/webhooks"_s] = R"({"error":"Not connected"})";
        rig.statuses[u"POST /api/github/webhooks"_s] = 404;
        ServersNotifier notifier(*rig.api);
        // awaitTask would rethrow an error from the task. Getting a server back shows that the 404
        // of the webhook stayed inside createServer.
        const Server server = awaitTask(notifier.createServer(u"Site"_s, u"acme/site"_s));
        QCOMPARE(server.id, u"s9"_s);
        QCOMPARE(namesOf(notifier), QStringList{u"Site"_s});
        // The binding was attempted once and not repeated after the refusal.
        QCOMPARE(rig.requestsTo(u"/github/webhooks"_s), 1);
    }

    void listOperationsKeepTheBackendOrder()
    {
        ServerRig rig;
        // Beta before Alpha, so the order of the backend differs from the alphabetical one.
        rig.answers[u"GET /api/servers"_s] = R"({"servers":[
            {"id":"b","name":"Beta","owner_id":"u2","created_at":"2025-01-02T03:04:05.000Z"},
            {"id":"a","name":"Alpha","owner_id":"u2","created_at":"2025-01-02T03:04:05.000Z"}]})";
        // Aardvark would come first in a sorted list. Finding it last shows that a joined server
        // is appended.
        rig.answers[u"POST /api/servers/join"_s] = serverAnswer(u"c"_s, u"Aardvark"_s);
        rig.answers[u"DELETE /api/servers/zzz/leave"_s] = R"({"ok":true})";
        rig.answers[u"DELETE /api/servers/b/leave"_s] = R"({"ok":true})";
        ServersNotifier notifier(*rig.api);
        notifier.refresh();
        QCOMPARE(notifier.status(), LoadStatus::loading);
        QTRY_COMPARE(notifier.status(), LoadStatus::data);
        QCOMPARE(namesOf(notifier), (QStringList{u"Beta"_s, u"Alpha"_s}));

        awaitTask(notifier.joinServer(u"abc12345"_s));
        QCOMPARE(bodyOf(rig.http.requestsTo(u"/api/servers/join"_s).value(0)), (QJsonObject{{u"invite_code"_s, u"abc12345"_s}}));
        QCOMPARE(namesOf(notifier), (QStringList{u"Beta"_s, u"Alpha"_s, u"Aardvark"_s}));
        // The backend accepts this leave, but the id is not in the list, so nothing may be
        // removed.
        awaitTask(notifier.leaveServer(u"zzz"_s));
        QCOMPARE(namesOf(notifier), (QStringList{u"Beta"_s, u"Alpha"_s, u"Aardvark"_s}));
        awaitTask(notifier.leaveServer(u"b"_s));
        QCOMPARE(namesOf(notifier), (QStringList{u"Alpha"_s, u"Aardvark"_s}));
    }

    void refusedJoinLeavesTheListAndIsWorded()
    {
        ServerRig rig;
        rig.answers[u"POST /api/servers/join"_s] = R"({"error":"You are already a member"})";
        rig.statuses[u"POST /api/servers/join"_s] = 409;
        ServersNotifier notifier(*rig.api);
        try {
            // The refusal arrives as an exception rethrown by awaitTask. If none comes, QFAIL ends
            // the test here.
            awaitTask(notifier.joinServer(u"abc12345"_s));
            QFAIL("the join should fail");
        } catch (const RequestError &) {
            // std::current_exception only yields the error while the handler is running, so the
            // wording has to be asked for inside it.
            QCOMPARE(joinErrorText(std::current_exception()), u"You are already a member"_s);
        }
        // Nothing was ever loaded, so the status is still the initial one: a refused join does not
        // turn the list into data or into an error.
        QCOMPARE(notifier.status(), LoadStatus::loading);
        QVERIFY(notifier.servers().isEmpty());
    }

    void resetDropsAnAnswerOnItsWay()
    {
        ServerRig rig;
        ServersNotifier notifier(*rig.api);
        notifier.refresh();
        // The request must have reached the server before the reset. Otherwise there would be no
        // answer on its way to drop.
        QVERIFY(rig.waitForPending(1));
        notifier.reset();
        rig.pending.takeFirst()->respond(200, R"({"servers":[{"id":"a","name":"Previous user","owner_id":"u","created_at":"2025-01-02T03:04:05.000Z"}]})");
        // The client has read the answer once it closes the connection.
        QTRY_COMPARE(rig.http.answeredClosed, 1);
        // Runs what is still queued, so a late update of the list would have happened by the time
        // it is checked.
        QCoreApplication::processEvents();
        QCOMPARE(notifier.status(), LoadStatus::loading);
        QVERIFY(notifier.servers().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServersNotifier)
#include "tst_servers_notifier.moc"

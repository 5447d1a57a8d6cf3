// The GitHub screens and the development agent against the reference backend and its local forge,
// with two running clients: what one person does reaches the other's channel live.
#include "backend_process.h"
#include "signed_in_client.h"
#include "core/network/api_client.h"
#include "core/network/request_error.h"
#include "features/agent/domain/agent_actions.h"
#include "features/agent/domain/agent_payloads.h"
#include "features/github/domain/pulls_provider.h"
#include "features/github/domain/unified_diff.h"
#include "features/messages/domain/message_rules.h"
#include "features/messages/domain/messages_provider.h"
#include "support/coro_wait.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs one git command in dir and waits up to 60 seconds for it. The identity is passed with -c,
// ahead of the subcommand where git expects it, so a commit works on a machine that has no git
// configuration. The result is true only when the process ended in time with exit code 0; a git
// that can't be started gives false too.
bool git(const QString &dir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(u"git"_s, QStringList{u"-c"_s, u"user.name=carol"_s, u"-c"_s, u"user.email=carol@demo.ostrel.test"_s} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The newest message whose metadata matches, or none.
std::optional<QJsonObject> newestPayload(const MessagesNotifier &store, const std::function<bool(const QJsonObject &)> &match)
{
    // The rows are walked from the end of the list, so the match with the highest index wins when
    // several cards fit.
    const QList<Message> &rows = store.messages();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        // Messages without metadata are skipped before match runs, so the predicates below can
        // read keys without testing for a payload first.
        if (it->metadata && match(*it->metadata))
            return *it->metadata;
    }
    return std::nullopt;
}

// Copies out the payloads of one kind in the order of the store. Plain chat messages have no
// metadata and are left out, and so is a payload without a "kind", since its value reads as an
// empty string.
QList<QJsonObject> payloadsOf(const MessagesNotifier &store, const QString &kind)
{
    QList<QJsonObject> out;
    for (const Message &m : store.messages()) {
        if (m.metadata && m.metadata->value(u"kind"_s).toString() == kind)
            out.append(*m.metadata);
    }
    return out;
}

// Rethrows the stored exception to learn its type. A RequestError gives its HTTP status and
// anything else gives 0, which can't be mistaken for a refusal such as 403. The pointer must not
// be null, because std::rethrow_exception has no defined behaviour for that.
int statusOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestError &e) {
        return e.statusCode();
    } catch (...) {
    }
    return 0;
}

} // namespace

class TestForgeE2e : public QObject {
    Q_OBJECT

private slots:
    // One long scenario whose steps build on each other: the binding yields the feed channel, the
    // push and the review post cards there, and bob's agent session then runs from plan to pull
    // request. Most card checks read alice's store although bob drives the agent, so they also
    // show that his actions reach her client.
    void reviewAndAgentSessionAcrossTwoClients()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        SignedInClient alice(url, u"alice@demo.ostrel.test"_s);
        SignedInClient bob(url, u"bob@demo.ostrel.test"_s);
        // Both sockets must be up before anything happens, because the later steps wait for cards
        // that arrive live.
        QTRY_COMPARE(alice.container->realtimeManager()->state(), ConnectionState::connected);
        QTRY_COMPARE(bob.container->realtimeManager()->state(), ConnectionState::connected);
        ApiClient &aliceApi = alice.container->apiClient();
        ApiClient &bobApi = bob.container->apiClient();

        // The demo server is bound to the demo repository; the binding names the feed channel.
        const ApiResponse servers = awaitTask(aliceApi.get(u"/servers"_s));
        QString serverId;
        // An unmatched name leaves serverId empty, and the check after the loop stops the test
        // before an empty id ends up in a request path.
        for (const QJsonValue &s : servers.data.toObject().value(u"servers"_s).toArray()) {
            if (s.toObject().value(u"name"_s).toString() == u"Ostrel HQ"_s)
                serverId = s.toObject().value(u"id"_s).toString();
        }
        QVERIFY(!serverId.isEmpty());
        GithubFetch binding(aliceApi, PullsPaths::bindings(serverId), readRepoBinding);
        awaitTask(binding.reload());
        QCOMPARE(binding.status(), LoadStatus::data);
        const QVariantMap bound = binding.value().toMap();
        QCOMPARE(bound.value(u"displayName"_s).toString(), u"ostrel/desktop"_s);
        const QString feed = bound.value(u"channelId"_s).toString();
        QVERIFY(!feed.isEmpty());

        MessagesNotifier *aliceFeed = alice.container->messages(feed);
        MessagesNotifier *bobFeed = bob.container->messages(feed);
        QTRY_COMPARE(aliceFeed->status(), u"data"_s);
        QTRY_COMPARE(bobFeed->status(), u"data"_s);
        aliceFeed->markActive(true);
        bobFeed->markActive(true);

        // A push to the repository shows as a repository card in the channel.
        QTemporaryDir work;
        // The remote is a directory below the backend's data directory, so clone and push work
        // through the local file system and need neither a URL nor credentials.
        const QString repo = backend.dataDir() + u"/forge/ostrel/desktop.git"_s;
        QVERIFY(git(work.path(), {u"clone"_s, u"--quiet"_s, repo, u"w"_s}));
        const QString checkout = work.path() + u"/w"_s;
        QFile changelog(checkout + u"/CHANGELOG.md"_s);
        QVERIFY(changelog.open(QIODevice::WriteOnly));
        changelog.write("# Changes\n");
        // Closing flushes the buffered text to disk; git add run before that could pick up an
        // empty file.
        changelog.close();
        QVERIFY(git(checkout, {u"add"_s, u"CHANGELOG.md"_s}));
        QVERIFY(git(checkout, {u"commit"_s, u"--quiet"_s, u"-m"_s, u"Start a changelog"_s}));
        QVERIFY(git(checkout, {u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s}));
        // The macro keeps evaluating the predicate while events are processed. Asking for a
        // githubEventCard as well means that the payload has not just arrived but can also be
        // turned into a card.
        QTRY_VERIFY_WITH_TIMEOUT(newestPayload(*aliceFeed, [](const QJsonObject &m) {
            return m.value(u"event"_s) == u"push"_s && MessageRules::githubEventCard(m).has_value();
        }), 15000);

        // Alice opens the pull requests: two, newest first; the first one's files and diff.
        GithubFetch pulls(aliceApi, PullsPaths::pulls({u"ostrel"_s, u"desktop"_s}), readPullRequests);
        awaitTask(pulls.reload());
        const QVariantList pullList = pulls.value().toList();
        QCOMPARE(pullList.size(), 2);
        // With two entries listed newest first, number 1 has to be the second one, at index 1.
        QCOMPARE(pullList[1].toMap().value(u"number"_s).toInt(), 1);
        GithubFetch files(aliceApi, PullsPaths::files({u"ostrel"_s, u"desktop"_s, 1}), readPullRequestFiles);
        awaitTask(files.reload());
        bool readSearchSection = false;
        for (const QVariant &f : files.value().toList()) {
            const QVariantMap file = f.toMap();
            if (file.value(u"filename"_s) != u"README.md"_s)
                continue;
            // The text of a numbered line keeps its diff marker, hence the leading "+" in the
            // comparison. An added line must also carry a line number in the new file, which is
            // what newLine > 0 checks.
            for (const NumberedDiffLine &line : numberPatch(file.value(u"patch"_s).toString()))
                readSearchSection |= line.kind == DiffLineKind::addition && line.text == u"+## Search"_s && line.newLine > 0;
        }
        QVERIFY(readSearchSection);

        // She approves; bob's client sees the review in the channel.
        PullActions alicePulls(aliceApi);
        awaitTask(alicePulls.submitReview(u"Looks right"_s, u"APPROVE"_s, 1, u"ostrel"_s, u"desktop"_s));
        // Bob's client sends no request here, so the card can only come to his open store from
        // outside. State and actor are both matched so that another pull request event in the
        // channel doesn't satisfy the wait.
        QTRY_VERIFY_WITH_TIMEOUT(newestPayload(*bobFeed, [](const QJsonObject &m) {
            return m.value(u"event"_s) == u"pull_request"_s && m.value(u"review_state"_s) == u"APPROVED"_s
                && m.value(u"actor"_s) == u"alice"_s && MessageRules::githubEventCard(m).has_value();
        }), 15000);

        // Every agent status alice's client shows over the session, as the cards change.
        QSet<QString> aliceSawStates;
        // Adds the states that the status cards hold right now. A card that is updated in place
        // shows only its latest state, so a short one such as "checks_running" would be lost if
        // the store were read only at the end. Repeats do no harm in a set.
        const auto recordStates = [&] {
            for (const QJsonObject &m : payloadsOf(*aliceFeed, u"agent_status"_s))
                aliceSawStates.insert(m.value(u"state"_s).toString());
        };
        // Connected before the agent starts, so that the first states are recorded too. Changed
        // rows and new rows are separate signals, and a state can come by either.
        connect(aliceFeed, &QAbstractItemModel::dataChanged, this, recordStates);
        connect(aliceFeed, &QAbstractItemModel::rowsInserted, this, recordStates);

        // Bob asks the agent for a change.
        AgentActions bobAgent(bobApi);
        AgentActions aliceAgent(aliceApi);
        // The prompt holds two requests parted by a semicolon, which the test later meets again as
        // two plan steps and two changed files.
        awaitTask(bobAgent.start(feed, u"add a section \"Setup\" to README.md; add a function stub named parse_args to src/reconnect.py"_s));
        std::optional<AgentPlanData> plan;
        // The assignment inside the condition leaves the last parsed plan in the variable, so the
        // lines after the wait can use it. When no plan card exists or it can't be parsed, the
        // optional is empty and && stops before plan->state is read.
        QTRY_VERIFY_WITH_TIMEOUT((plan = [&]() -> std::optional<AgentPlanData> {
            const auto m = newestPayload(*aliceFeed, [](const QJsonObject &o) { return o.value(u"kind"_s) == u"agent_plan"_s; });
            return m ? AgentPlanData::tryParse(*m) : std::nullopt;
        }()) && plan->state == u"plan_review"_s, 20000);
        QCOMPARE(plan->requesterId, std::optional<QString>(bob.userId()));
        QCOMPARE(plan->steps.size(), 2);

        // Alice pressing the requester's button is refused.
        try {
            awaitTask(aliceAgent.act(plan->sessionId, u"approve_plan"_s, QString(), plan->scope(), QString()));
            QFAIL("alice drove bob's session");
        } catch (...) {
            // Inside the handler std::current_exception is not null, as statusOf requires. A
            // failure without an HTTP status, for example a parsing error, gives 0 and fails the
            // comparison.
            QCOMPARE(statusOf(std::current_exception()), 403);
        }

        // The same action with the same session and scope as alice's refused attempt; only the
        // client differs, so the refusal depended on who asked.
        awaitTask(bobAgent.act(plan->sessionId, u"approve_plan"_s, QString(), plan->scope(), QString()));

        // The proposed files arrive; bob revises the README once.
        const auto proposed = [&](const QString &path) -> std::optional<AgentDiffData> {
            const auto m = newestPayload(*aliceFeed, [&](const QJsonObject &o) {
                return o.value(u"kind"_s) == u"agent_diff"_s && o.value(u"path"_s) == path;
            });
            const auto d = m ? AgentDiffData::tryParse(*m) : std::nullopt;
            return d && d->isActionable() ? d : std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(proposed(u"README.md"_s) && proposed(u"src/reconnect.py"_s), 20000);
        // The wait above has just seen a value, so the dereference holds. The copy keeps the first
        // proposal's ids and patch for the revise call.
        const AgentDiffData readme = *proposed(u"README.md"_s);
        QVERIFY(readme.patch.contains(u"+## Setup"_s));
        awaitTask(bobAgent.act(readme.sessionId, u"revise_file"_s, u"add a section \"Getting started\""_s, readme.scope(),
                               readme.changeId));
        // The first proposal would already satisfy a plain proposed() check, so the wait asks for
        // revision 2 to be sure that the reworked file is read.
        QTRY_VERIFY_WITH_TIMEOUT(proposed(u"README.md"_s) && proposed(u"README.md"_s)->revision == 2, 20000);
        const AgentDiffData revised = *proposed(u"README.md"_s);
        QVERIFY(revised.patch.contains(u"+## Getting started"_s));
        // Both changes are copied into the list before the first approval is sent, so a card that
        // stops being actionable during the loop doesn't matter. The README is approved with the
        // ids of its revision, not with those of the first proposal.
        for (const AgentDiffData &change : {revised, *proposed(u"src/reconnect.py"_s)})
            awaitTask(bobAgent.act(change.sessionId, u"approve_file"_s, QString(), change.scope(), change.changeId));

        // The commit and its checks; once they report, bob opens the pull request.
        std::optional<AgentConfirmData> confirm;
        // Works like the wait for the plan, but goes on until canOpenPr() holds, since the card
        // can exist before the pull request may be opened. The limit is 60 seconds because the
        // commit and its checks have to finish first.
        QTRY_VERIFY_WITH_TIMEOUT((confirm = [&]() -> std::optional<AgentConfirmData> {
            const auto m = newestPayload(*aliceFeed, [](const QJsonObject &o) { return o.value(u"kind"_s) == u"agent_confirm"_s; });
            return m ? AgentConfirmData::tryParse(*m) : std::nullopt;
        }()) && confirm->canOpenPr(), 60000);
        QCOMPARE(confirm->files.size(), 2);
        awaitTask(bobAgent.act(confirm->sessionId, u"open_pr"_s, QString(), confirm->scope(), QString()));

        std::optional<AgentPrData> opened;
        QTRY_VERIFY_WITH_TIMEOUT((opened = [&]() -> std::optional<AgentPrData> {
            const auto m = newestPayload(*aliceFeed, [](const QJsonObject &o) { return o.value(u"kind"_s) == u"agent_pr"_s; });
            return m ? AgentPrData::tryParse(*m) : std::nullopt;
        }()).has_value(), 20000);
        QVERIFY(opened->url.startsWith(u"http"_s));

        // The pull request exists in the forge with the revised change.
        awaitTask(pulls.reload());
        bool listed = false;
        for (const QVariant &p : pulls.value().toList())
            listed |= p.toMap().value(u"number"_s).toInt() == opened->number;
        QVERIFY(listed);
        GithubFetch newFiles(aliceApi, PullsPaths::files({u"ostrel"_s, u"desktop"_s, opened->number}), readPullRequestFiles);
        awaitTask(newFiles.reload());
        QString readmePatch;
        for (const QVariant &f : newFiles.value().toList()) {
            if (f.toMap().value(u"filename"_s) == u"README.md"_s)
                readmePatch = f.toMap().value(u"patch"_s).toString();
        }
        // Both lines are needed: the new heading shows that the revision was committed, and the
        // missing "Setup" shows that it replaced the first proposal and was not added to it.
        QVERIFY(readmePatch.contains(u"+## Getting started"_s));
        QVERIFY(!readmePatch.contains(u"+## Setup"_s));

        // A last sample before the comparison; the loop then names the missing state if one was
        // never seen.
        recordStates();
        for (const QString &state : {u"plan_review"_s, u"diff_review"_s, u"checks_running"_s, u"pr_opened"_s})
            QVERIFY2(aliceSawStates.contains(state), qPrintable(state));
    }
};

// The Q_OBJECT class is defined in this source file, not in a header, so the moc output has to be
// included after it for the test to link.
QTEST_MAIN(TestForgeE2e)
#include "tst_forge_e2e.moc"

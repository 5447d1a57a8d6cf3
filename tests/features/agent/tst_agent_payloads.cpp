/*
 * Checks how agent payloads are read and how replies to them are built. A payload passes through a
 * type's tryParse, which returns an empty optional when a required field is missing or mistyped
 * and otherwise fills optional fields with fallbacks. The tests then read the fields or the
 * getters derived from them, such as isActionable and scope. The remaining tests call AgentRules
 * and AgentActions directly for the kind check, the nonce, the action body and the duration text.
 * A scope ends up inside a nonce, so the exact scope strings matter to both halves.
 */
#include "features/agent/domain/agent_actions.h"
#include "features/agent/domain/agent_payloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

// The current row's value of a column, inside an expression (QFETCH declares a variable instead).
#define FETCHED(Type, name) (*static_cast<Type *>(QTest::qData(#name, ::qMetaTypeId<Type>())))

namespace {

// Parses a fixture and reports one that is not a JSON object.
QJsonObject json(const QByteArray &text)
{
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    // Broken text gives an empty object, which the parsers reject, so a row that expects a
    // rejection would pass for the wrong reason. The warning makes that visible in the log without
    // failing the test. The literal "{}" is empty on purpose and is exempt.
    if (o.isEmpty() && text != "{}")
        qWarning() << "fixture is not JSON:" << text;
    return o;
}

} // namespace

// The tests share no state: there are no members and no init slots, so each can be run alone.
class TestAgentPayloads : public QObject {
    Q_OBJECT

private slots:
    // Which payloads parse at all, per kind: wrong kind, missing or mistyped required fields.
    void requiredFields_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("parses");
        QTest::newRow("plan") << QByteArray("{\"kind\":\"agent_plan\",\"session_id\":\"s\",\"state\":\"plan_review\"}") << true;
        QTest::newRow("plan without state") << QByteArray("{\"kind\":\"agent_plan\",\"session_id\":\"s\"}") << false;
        QTest::newRow("plan with numeric session") << QByteArray("{\"kind\":\"agent_plan\",\"session_id\":1,\"state\":\"x\"}") << false;
        // Required means present and a string; an empty string is enough.
        QTest::newRow("plan with empty session is text") << QByteArray("{\"kind\":\"agent_plan\",\"session_id\":\"\",\"state\":\"\"}") << true;
        QTest::newRow("status") << QByteArray("{\"kind\":\"agent_status\",\"session_id\":\"s\",\"state\":\"planning\"}") << true;
        QTest::newRow("status without session") << QByteArray("{\"kind\":\"agent_status\",\"state\":\"planning\"}") << false;
        QTest::newRow("diff") << QByteArray("{\"kind\":\"agent_diff\",\"session_id\":\"s\",\"change_id\":\"c\",\"path\":\"a.txt\"}") << true;
        QTest::newRow("diff without change id") << QByteArray("{\"kind\":\"agent_diff\",\"session_id\":\"s\",\"path\":\"a.txt\"}") << false;
        // A path must stay inside the repository: one that climbs with ".." or starts at the root
        // makes the whole diff unparsable.
        QTest::newRow("diff outside the repository") << QByteArray("{\"kind\":\"agent_diff\",\"session_id\":\"s\",\"change_id\":\"c\",\"path\":\"../a\"}") << false;
        QTest::newRow("diff with absolute path") << QByteArray("{\"kind\":\"agent_diff\",\"session_id\":\"s\",\"change_id\":\"c\",\"path\":\"/etc/x\"}") << false;
        QTest::newRow("confirm") << QByteArray("{\"kind\":\"agent_confirm\",\"session_id\":\"s\"}") << true;
        QTest::newRow("confirm without session") << QByteArray("{\"kind\":\"agent_confirm\"}") << false;
        QTest::newRow("pr") << QByteArray("{\"kind\":\"agent_pr\",\"session_id\":\"s\",\"number\":4,\"url\":\"https://x/4\"}") << true;
        // The number must be a JSON integer. The text "4" is refused here, though the integer rule
        // below accepts such a string for a revision.
        QTest::newRow("pr number as text") << QByteArray("{\"kind\":\"agent_pr\",\"session_id\":\"s\",\"number\":\"4\",\"url\":\"u\"}") << false;
        QTest::newRow("pr number fractional") << QByteArray("{\"kind\":\"agent_pr\",\"session_id\":\"s\",\"number\":4.5,\"url\":\"u\"}") << false;
        QTest::newRow("pr without url") << QByteArray("{\"kind\":\"agent_pr\",\"session_id\":\"s\",\"number\":4}") << false;
        // Has the fields a plan needs, so the kind alone is what gets it refused.
        QTest::newRow("unknown kind") << QByteArray("{\"kind\":\"agent_other\",\"session_id\":\"s\",\"state\":\"x\"}") << false;
    }
    void requiredFields()
    {
        QFETCH(QByteArray, payload);
        const QJsonObject m = json(payload);
        const QString kind = m.value(u"kind"_s).toString();
        // Tries all five parsers, so a row marked false proves that none of them accepts the
        // payload.
        bool parsed = AgentPlanData::tryParse(m).has_value() || AgentStatusData::tryParse(m).has_value()
            || AgentDiffData::tryParse(m).has_value() || AgentConfirmData::tryParse(m).has_value()
            || AgentPrData::tryParse(m).has_value();
        QCOMPARE(parsed, FETCHED(bool, parses));
        // A parser never accepts another kind's payload.
        if (kind != u"agent_plan"_s)
            QVERIFY(!AgentPlanData::tryParse(m));
        // In the "pr" row the payload is valid for one parser; the plan check above shows that it
        // is not taken for a plan as well.
        if (kind != u"agent_pr"_s)
            QVERIFY(!AgentPrData::tryParse(m));
    }

    // The integer rule: an integer or a string holding one, else the fallback.
    void integerRule_data()
    {
        // Raw JSON, pasted once as a plan's revision and once as a diff's additions. The two
        // fields have different fallbacks, so a fallback can be told from a converted value.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("revision"); // fallback 1
        QTest::addColumn<int>("additions"); // fallback 0
        QTest::newRow("integer") << QByteArray("2") << 2 << 2;
        QTest::newRow("string holding one") << QByteArray("\"3\"") << 3 << 3;
        // Blanks around the digits are ignored.
        QTest::newRow("string with blanks") << QByteArray("\" 4 \"") << 4 << 4;
        QTest::newRow("list") << QByteArray("[3]") << 1 << 0;
        // A fraction is not cut down to 2; it counts as no integer at all.
        QTest::newRow("fraction") << QByteArray("2.5") << 1 << 0;
        QTest::newRow("words") << QByteArray("\"two\"") << 1 << 0;
        QTest::newRow("null") << QByteArray("null") << 1 << 0;
        // The additions column decides this row: true read as 1 would look like the revision's
        // fallback, but additions must come out as 0.
        QTest::newRow("bool") << QByteArray("true") << 1 << 0;
    }
    void integerRule()
    {
        QFETCH(QByteArray, value);
        const auto plan = AgentPlanData::tryParse(json("{\"kind\":\"agent_plan\",\"session_id\":\"s\",\"state\":\"x\",\"revision\":" + value + "}"));
        QVERIFY(plan);
        QCOMPARE(plan->revision, FETCHED(int, revision));
        const auto diff = AgentDiffData::tryParse(
            json("{\"kind\":\"agent_diff\",\"session_id\":\"s\",\"change_id\":\"c\",\"path\":\"p\",\"additions\":" + value + "}"));
        // The odd value does not make the payload unparsable, since neither field is required.
        QVERIFY(diff);
        QCOMPARE(diff->additions, FETCHED(int, additions));
    }

    // The text rule: only strings count; others fall back.
    void textRuleAndDefaults()
    {
        // Three mistyped optional fields, three fallbacks: the title becomes "Plan", the summary
        // an empty text and the requester an empty optional.
        const auto plan = AgentPlanData::tryParse(json("{\"kind\":\"agent_plan\",\"session_id\":\"s\",\"state\":\"x\",\"title\":5,\"summary\":null,\"requester_id\":7}"));
        QVERIFY(plan);
        QCOMPARE(plan->title, u"Plan"_s);
        QCOMPARE(plan->summary, QString());
        QVERIFY(!plan->requesterId);
        const auto diff = AgentDiffData::tryParse(json("{\"kind\":\"agent_diff\",\"session_id\":\"s\",\"change_id\":\"c\",\"path\":\"p\",\n            \"action\":1,\"status\":false,\"truncated\":\"true\",\"reason\":\"\",\"session_state\":\"diff_review\"}"));
        QVERIFY(diff);
        QCOMPARE(diff->action, u"update"_s);
        QCOMPARE(diff->status, u"proposed"_s);
        // The string "true" is not a boolean, so the flag stays false.
        QVERIFY(!diff->truncated);
        // An empty reason is kept as an empty string, distinct from no reason.
        QCOMPARE(diff->reason, std::optional<QString>(QString()));
        QCOMPARE(diff->revision, 1);
        const auto confirm = AgentConfirmData::tryParse(json("{\"kind\":\"agent_confirm\",\"session_id\":\"s\"}"));
        // A bare confirm payload means checks still running and pending, which is why a card made
        // from one cannot open a pull request yet.
        QCOMPARE(confirm->state, u"checks_running"_s);
        QCOMPARE(confirm->checksState, u"pending"_s);
        const auto status = AgentStatusData::tryParse(json("{\"kind\":\"agent_status\",\"session_id\":\"s\",\"state\":\"committing\"}"));
        // Without a stage label the state itself is used.
        QCOMPARE(status->stageLabel, u"committing"_s);
    }

    // List elements that are not objects, or lack their own required text, are skipped.
    void listElements()
    {
        // Of the five elements, the number, the string and the null are dropped. The two objects
        // stay, even the one without a description, as a step has no required text.
        const auto plan = AgentPlanData::tryParse(json("{\"kind\":\"agent_plan\",\"session_id\":\"s\",\"state\":\"x\",\n            \"steps\":[1,\"two\",{\"description\":\"a\",\"paths\":[\"x.c\",3,\"y.c\"]},{\"paths\":\"nope\"},null]}"));
        QCOMPARE(plan->steps.size(), 2);
        // The 3 between the two paths is dropped and the order of the others is kept.
        QCOMPARE(plan->steps[0].paths, (QStringList{u"x.c"_s, u"y.c"_s}));
        QCOMPARE(plan->steps[1].description, QString());
        // A lone string is not taken as a list of one path.
        QVERIFY(plan->steps[1].paths.isEmpty());

        // An entry needs a string text, so "two" and the numeric text go and two of four remain,
        // in order.
        const auto status = AgentStatusData::tryParse(json("{\"kind\":\"agent_status\",\"session_id\":\"s\",\"state\":\"x\",\n            \"log\":[{\"text\":\"one\"},\"two\",{\"text\":2},{\"text\":\"three\"}]}"));
        QCOMPARE(status->log, (QList<AgentLogEntry>{{u"one"_s}, {u"three"_s}}));

        // Files need a path inside the repository: the one without a path, the bare string and
        // "../up" are dropped. Unlike a diff, one bad path costs just its element and not the
        // payload. Checks need a name, so three of four remain.
        const auto confirm = AgentConfirmData::tryParse(json("{\"kind\":\"agent_confirm\",\"session_id\":\"s\",\n            \"files\":[{\"path\":\"a\"},{\"action\":\"create\"},\"b\",{\"path\":\"../up\"},{\"path\":\"c\",\"action\":\"delete\"}],\n            \"checks\":[{\"name\":\"ci\",\"duration_ms\":\"5\"},{\"status\":\"completed\"},{\"name\":\"lint\",\"duration_ms\":1200.5},\n                      {\"name\":\"t\",\"duration_ms\":61000,\"conclusion\":\"success\",\"url\":\"https://ci/1\"}]}"));
        // The first file names no action and gets "update".
        QCOMPARE(confirm->files, (QList<AgentConfirmFile>{{u"a"_s, u"update"_s}, {u"c"_s, u"delete"_s}}));
        QCOMPARE(confirm->checks.size(), 3);
        QCOMPARE(confirm->checks[0].status, u"queued"_s);
        QVERIFY(!confirm->checks[0].durationMs); // only an integer value counts
        // 1200.5 is not rounded; the check stays but has no duration.
        QVERIFY(!confirm->checks[1].durationMs);
        QCOMPARE(confirm->checks[2].durationMs, std::optional<qint64>(61000));
    }

    void statusStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("terminal");
        // States in which the agent itself is busy.
        for (const char *s : {"planning", "implementing", "revising_file", "committing", "opening_pr"})
            QTest::newRow(s) << QString::fromLatin1(s) << true << false;
        // End states, after which the session is over.
        for (const char *s : {"pr_opened", "denied", "cancelled", "failed"})
            QTest::newRow(s) << QString::fromLatin1(s) << false << true;
        // Neither working nor terminal, so isTerminal must not be taken as the opposite of
        // isWorking.
        for (const char *s : {"plan_review", "diff_review", "checks_running", "plan_approved"})
            QTest::newRow(s) << QString::fromLatin1(s) << false << false;
    }
    void statusStates()
    {
        QFETCH(QString, state);
        QJsonObject m{{u"kind"_s, u"agent_status"_s}, {u"session_id"_s, u"s"_s}, {u"state"_s, state}};
        const auto status = AgentStatusData::tryParse(m);
        QCOMPARE(status->isWorking(), FETCHED(bool, working));
        QCOMPARE(status->isTerminal(), FETCHED(bool, terminal));
    }

    void diffGetters_data()
    {
        QTest::addColumn<QString>("status");
        // A QVariant, because an invalid one stands for a payload without the session_state key.
        QTest::addColumn<QVariant>("sessionState");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<bool>("actionable");
        QTest::addColumn<bool>("awaiting");
        QTest::addColumn<QString>("scope");
        // Without a session state a proposed change can still be acted on, and the scope spells
        // the gap as "null".
        QTest::newRow("proposed, no session state") << u"proposed"_s << QVariant() << false << true << false << u"null:proposed:1"_s;
        QTest::newRow("proposed in review") << u"proposed"_s << QVariant(u"diff_review"_s) << false << true << false << u"diff_review:proposed:1"_s;
        // While the session is implementing or revising a file, a proposed change waits to be
        // staged and cannot be acted on yet.
        QTest::newRow("proposed while staging") << u"proposed"_s << QVariant(u"implementing"_s) << false << false << true << u"implementing:proposed:1"_s;
        QTest::newRow("proposed while revising") << u"proposed"_s << QVariant(u"revising_file"_s) << false << false << true << u"revising_file:proposed:1"_s;
        // In other session states a proposed change is neither actionable nor awaiting staging.
        QTest::newRow("proposed, checks") << u"proposed"_s << QVariant(u"committing"_s) << false << false << false << u"committing:proposed:1"_s;
        // A resolved change is not actionable even when the session is in review.
        QTest::newRow("approved") << u"approved"_s << QVariant(u"diff_review"_s) << true << false << false << u"diff_review:approved:1"_s;
        QTest::newRow("denied") << u"denied"_s << QVariant() << true << false << false << u"null:denied:1"_s;
        // Awaiting staging needs the status proposed; the session state alone is not enough. A
        // change being revised is not resolved either.
        QTest::newRow("revising") << u"revising"_s << QVariant(u"revising_file"_s) << false << false << false << u"revising_file:revising:1"_s;
    }
    void diffGetters()
    {
        QFETCH(QString, status);
        QFETCH(QVariant, sessionState);
        QJsonObject m{{u"kind"_s, u"agent_diff"_s}, {u"session_id"_s, u"s"_s}, {u"change_id"_s, u"c"_s},
                      {u"path"_s, u"p"_s}, {u"status"_s, status}};
        // The key is left out altogether, not set to null or to an empty string.
        if (sessionState.isValid())
            m.insert(u"session_state"_s, sessionState.toString());
        const auto d = AgentDiffData::tryParse(m);
        QCOMPARE(d->isResolved(), FETCHED(bool, resolved));
        QCOMPARE(d->isActionable(), FETCHED(bool, actionable));
        QCOMPARE(d->isAwaitingStaging(), FETCHED(bool, awaiting));
        // Session state, status and revision joined by colons; the payload has no revision, so the
        // last part is the fallback 1.
        QCOMPARE(d->scope(), FETCHED(QString, scope));
    }

    void confirmGetters_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("checks");
        QTest::addColumn<bool>("actionable");
        QTest::addColumn<bool>("canOpen");
        // Actionable but not ready to open: the state allows actions, the pending checks hold back
        // the pull request.
        QTest::newRow("pending") << u"checks_running"_s << u"pending"_s << true << false;
        QTest::newRow("passed") << u"checks_running"_s << u"success"_s << true << true;
        QTest::newRow("failed") << u"checks_running"_s << u"failure"_s << true << true;
        // The checks have passed, yet a session already opening the pull request offers nothing
        // more.
        QTest::newRow("opening") << u"opening_pr"_s << u"success"_s << false << false;
    }
    void confirmGetters()
    {
        QFETCH(QString, state);
        QFETCH(QString, checks);
        const auto d = AgentConfirmData::tryParse(QJsonObject{{u"kind"_s, u"agent_confirm"_s}, {u"session_id"_s, u"s"_s},
                                                              {u"state"_s, state}, {u"checks_state"_s, checks}});
        QCOMPARE(d->isActionable(), FETCHED(bool, actionable));
        QCOMPARE(d->canOpenPr(), FETCHED(bool, canOpen));
        QCOMPARE(d->scope(), state + u':' + checks);
    }

    void prDraftFlag_data()
    {
        QTest::addColumn<QByteArray>("draft");
        QTest::addColumn<bool>("expected");
        QTest::newRow("missing") << QByteArray() << true;
        QTest::newRow("false") << QByteArray(",\"draft\":false") << false;
        QTest::newRow("true") << QByteArray(",\"draft\":true") << true;
        // Only a real JSON false clears the flag; anything else tried here, even the string
        // "false", counts as a draft.
        QTest::newRow("string false") << QByteArray(",\"draft\":\"false\"") << true;
    }
    void prDraftFlag()
    {
        QFETCH(QByteArray, draft);
        const auto pr = AgentPrData::tryParse(json("{\"kind\":\"agent_pr\",\"session_id\":\"s\",\"number\":3,\"url\":\"u\"" + draft + "}"));
        QVERIFY(pr);
        QCOMPARE(pr->draft, FETCHED(bool, expected));
    }

    void canRender_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("expected");
        // The kind alone decides. These payloads lack the session id that the parsers require, so
        // canRender being true does not mean that tryParse succeeds.
        for (const char *k : {"agent_status", "agent_plan", "agent_diff", "agent_confirm", "agent_pr"})
            QTest::newRow(k) << ("{\"kind\":\"" + QByteArray(k) + "\"}") << true;
        QTest::newRow("github event") << QByteArray("{\"kind\":\"push\"}") << false;
        // A list holding a known kind is not unpacked.
        QTest::newRow("kind not a string") << QByteArray("{\"kind\":[\"agent_plan\"]}") << false;
        QTest::newRow("no kind") << QByteArray("{}") << false;
    }
    void canRender()
    {
        QFETCH(QByteArray, payload);
        QCOMPARE(AgentRules::canRender(json(payload)), FETCHED(bool, expected));
    }

    // The nonce joins the parts with ":"; a comment adds its hash, equal comments equal hashes.
    void nonceAndActionBody()
    {
        // An empty change id keeps its place, hence the double colon, while an empty comment adds
        // nothing, not even a trailing colon.
        QCOMPARE(AgentRules::nonce(u"S"_s, u"approve_plan"_s, QString(), u"plan_review:2"_s, QString()),
                 u"S:approve_plan::plan_review:2"_s);
        const QString withComment = AgentRules::nonce(u"S"_s, u"revise_plan"_s, QString(), u"plan_review:2"_s, u"more tests"_s);
        QCOMPARE(withComment, u"S:revise_plan::plan_review:2:"_s + AgentRules::commentHash(u"more tests"_s));
        QCOMPARE(AgentRules::commentHash(u"more tests"_s), AgentRules::commentHash(u"more tests"_s));
        QVERIFY(AgentRules::commentHash(u"more tests"_s) != AgentRules::commentHash(u"more test"_s));
        // The hash must read as an unsigned decimal number that fits in 64 bits; toULongLong
        // reports through its argument whether it does.
        bool decimal = false;
        AgentRules::commentHash(u"x"_s).toULongLong(&decimal);
        QVERIFY(decimal);

        // The argument order differs from nonce: here the comment comes third and the change id
        // last, there it is the other way round. All are strings, so the compiler cannot catch a
        // swap. Comparing the whole object also proves that an empty comment adds no "comment"
        // key.
        QCOMPARE(AgentActions::actionBody(u"S"_s, u"deny_file"_s, QString(), u"null:proposed:1"_s, u"c1"_s),
                 (QJsonObject{{u"action"_s, u"deny_file"_s}, {u"change_id"_s, u"c1"_s},
                              {u"nonce"_s, u"S:deny_file:c1:null:proposed:1"_s}}));
        const QJsonObject revise = AgentActions::actionBody(u"S"_s, u"revise_after_checks"_s, u"fix ci"_s, u"checks_running:failure"_s, QString());
        QCOMPARE(revise.value(u"comment"_s), QJsonValue(u"fix ci"_s));
        // An empty change id leaves the key out, though it still takes up its place in the nonce.
        QVERIFY(!revise.contains(u"change_id"_s));
    }

    void checkDurations_data()
    {
        QTest::addColumn<QVariant>("ms");
        QTest::addColumn<QString>("text");
        // An invalid QVariant stands for a check without a duration.
        QTest::newRow("none") << QVariant() << QString();
        // Seconds are cut, not rounded: 59999 / 1000 gives 59, so the text does not jump to a
        // minute early.
        QTest::newRow("59999 ms") << QVariant(59999) << u" · 59s"_s;
        QTest::newRow("61000 ms") << QVariant(61000) << u" · 1m 1s"_s;
        // The seconds are written even when they are zero.
        QTest::newRow("exactly a minute") << QVariant(60000) << u" · 1m 0s"_s;
        // Zero is a known duration and gets a text, unlike a missing one.
        QTest::newRow("zero") << QVariant(0) << u" · 0s"_s;
    }
    void checkDurations()
    {
        QFETCH(QVariant, ms);
        // Turns the column into the optional that checkDuration takes, keeping "none" apart from
        // 0.
        const std::optional<qint64> value = ms.isValid() ? std::optional<qint64>(ms.toLongLong()) : std::nullopt;
        QCOMPARE(AgentRules::checkDuration(value), FETCHED(QString, text));
    }
};

// No window or display is used, so a QCoreApplication is enough to run the tests.
QTEST_GUILESS_MAIN(TestAgentPayloads)
#include "tst_agent_payloads.moc"

/*
 * Turns agent message payloads into cards and checks the texts, colour roles and flags that
 * AgentModule::cardOf puts into the map it returns. Payloads are either JSON text that goes
 * through the local cardOf helper or QJsonObjects handed straight to the module. The diff toggle
 * is tested through its own call, diffToggleOf. Qt Test pairs a slot with its "_data" namesake and
 * runs it once per row, so a column name in addColumn must match the name given to QFETCH or
 * FETCHED. Colours are compared as role names, so no palette or window is needed.
 */
#include "features/agent/domain/agent_module.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

// The current row's value of a column, inside an expression (QFETCH declares a variable instead).
#define FETCHED(Type, name) (*static_cast<Type *>(QTest::qData(#name, ::qMetaTypeId<Type>())))

namespace {

// Malformed text parses to a null document whose object is empty, so a typo in a fixture reaches
// the module as an empty payload and shows up as a failed comparison, not as a parse error.
QVariantMap cardOf(const QByteArray &payload)
{
    return AgentModule::cardOf(QJsonDocument::fromJson(payload).object());
}

QByteArray patchOf(int lines)
{
    QByteArray patch = "@@ -1,1 +1," + QByteArray::number(lines - 1) + " @@";
    // The doubled backslash puts the two characters \n into the bytes. The result is pasted inside
    // a JSON string, where a raw newline would be invalid; the JSON parser turns the escape into
    // the real line break.
    for (int i = 1; i < lines; ++i)
        patch += "\\n+line " + QByteArray::number(i);
    return patch;
}

} // namespace

// There are no members and no init or cleanup slots: each test builds its own payload, so one can
// run alone or in any order.
class TestAgentCards : public QObject {
    Q_OBJECT

private slots:
    void planHeader_data()
    {
        // The revision is raw JSON pasted into the payload, so a row chooses the type as well as
        // the value.
        QTest::addColumn<QByteArray>("revision");
        QTest::addColumn<QString>("header");
        // Revision 1 is not mentioned in the header; a later one adds "(rev N)".
        QTest::newRow("first revision") << QByteArray("1") << u"Plan: Add docs"_s;
        QTest::newRow("revision as the string 3") << QByteArray("\"3\"") << u"Plan (rev 3): Add docs"_s;
        // A list is not an integer, so the revision falls back to 1 and the header stays plain.
        QTest::newRow("revision as a list") << QByteArray("[3]") << u"Plan: Add docs"_s;
    }
    void planHeader()
    {
        QFETCH(QByteArray, revision);
        const QVariantMap card = cardOf("{\"kind\":\"agent_plan\",\"session_id\":\"s\",\"state\":\"plan_review\",\"title\":\"Add docs\",\"revision\":"
                                        + revision + "}");
        QCOMPARE(card.value(u"header"_s).toString(), FETCHED(QString, header));
    }

    void planStateLines_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("actionable");
        // QString() compares equal to an empty string, and a missing key also reads as one, so
        // this row accepts either. The plan under review is the one state here that can be acted
        // on.
        QTest::newRow("review") << u"plan_review"_s << QString() << true;
        QTest::newRow("approved") << u"plan_approved"_s << u"Approved"_s << false;
        QTest::newRow("planning") << u"planning"_s << u"Being revised…"_s << false;
        QTest::newRow("denied") << u"denied"_s << u"Denied"_s << false;
        QTest::newRow("cancelled") << u"cancelled"_s << u"Cancelled"_s << false;
        // A state without wording of its own is shown as it came.
        QTest::newRow("other shows itself") << u"implementing"_s << u"implementing"_s << false;
    }
    void planStateLines()
    {
        QFETCH(QString, state);
        const QVariantMap card = AgentModule::cardOf(
            QJsonObject{{u"kind"_s, u"agent_plan"_s}, {u"session_id"_s, u"s"_s}, {u"state"_s, state}, {u"revision"_s, 2}});
        QCOMPARE(card.value(u"stateLine"_s).toString(), FETCHED(QString, line));
        QCOMPARE(card.value(u"actionable"_s).toBool(), FETCHED(bool, actionable));
        // The scope is state and revision joined by a colon, here "plan_review:2" for the first
        // row. Revision 2 differs from the fallback of 1, so a scope that ignored the payload
        // would fail.
        QCOMPARE(card.value(u"scope"_s).toString(), state + u":2"_s);
    }

    void planSteps()
    {
        // The line break inside the text stands between two members, where JSON allows white
        // space.
        const QVariantMap card = cardOf("{\"kind\":\"agent_plan\",\"session_id\":\"s\",\"state\":\"plan_review\",\n            \"steps\":[{\"description\":\"Write\",\"paths\":[\"a.md\",\"b.md\"]},{\"description\":\"Test\"}]}");
        const QVariantList steps = card.value(u"steps"_s).toList();
        QCOMPARE(steps.size(), 2);
        // Numbers count from one and carry their own dot and trailing space.
        QCOMPARE(steps[0].toMap().value(u"number"_s).toString(), u"1. "_s);
        QCOMPARE(steps[0].toMap().value(u"paths"_s).toString(), u"a.md, b.md"_s);
        QCOMPARE(steps[1].toMap().value(u"number"_s).toString(), u"2. "_s);
        // A step without paths gives an empty text, not a missing step.
        QCOMPARE(steps[1].toMap().value(u"paths"_s).toString(), QString());
    }

    // Line count, truncation and the expanded flag decide the toggle line.
    void diffToggle_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<QString>("color");
        const QString cut = u"Patch truncated — the full diff appears on GitHub after commit"_s;
        // A long patch starts collapsed and the toggle names the full count.
        QTest::newRow("30 collapsed") << 30 << false << false << true << u"Show all 30 lines"_s << true << u"accent"_s;
        QTest::newRow("30 expanded") << 30 << false << true << true << u"Show less"_s << true << u"accent"_s;
        // While collapsed, the offer to show all lines wins over the truncation note.
        QTest::newRow("30 truncated collapsed") << 30 << true << false << true << u"Show all 30 lines"_s << true << u"accent"_s;
        // Once expanded, the note takes the place of "Show less", but the line stays clickable.
        QTest::newRow("30 truncated expanded") << 30 << true << true << true << cut << true << u"accent"_s;
        // Ten lines are too few to collapse, so the toggle line carries just the note: not
        // clickable and muted.
        QTest::newRow("10 truncated") << 10 << true << false << true << cut << false << u"textMuted"_s;
        // The boundary: 24 lines are shown whole with no toggle line, 25 are the first to
        // collapse.
        QTest::newRow("24 lines, whole") << 24 << false << false << false << QString() << false << u"textMuted"_s;
        QTest::newRow("25 lines") << 25 << false << false << true << u"Show all 25 lines"_s << true << u"accent"_s;
    }
    void diffToggle()
    {
        QFETCH(int, lines);
        // Called with a bare line count, so no patch text has to be built for the boundary rows.
        const QVariantMap t = AgentModule::diffToggleOf(lines, FETCHED(bool, truncated), FETCHED(bool, expanded));
        QCOMPARE(t.value(u"visible"_s).toBool(), FETCHED(bool, visible));
        QCOMPARE(t.value(u"text"_s).toString(), FETCHED(QString, text));
        QCOMPARE(t.value(u"clickable"_s).toBool(), FETCHED(bool, clickable));
        QCOMPARE(t.value(u"colorRole"_s).toString(), FETCHED(QString, color));
    }

    void diffCard_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("revisionText");
        QTest::addColumn<QString>("revising");
        // With nothing extra the defaults show: status proposed, action update and revision 1,
        // which leaves the revision text empty.
        QTest::newRow("proposed update") << QByteArray() << u"accent"_s << u"edit"_s << QString() << QString();
        QTest::newRow("approved create") << QByteArray(",\"status\":\"approved\",\"action\":\"create\"") << u"success"_s
                                         << u"note_add"_s << QString() << QString();
        QTest::newRow("denied delete") << QByteArray(",\"status\":\"denied\",\"action\":\"delete\",\"revision\":2") << u"danger"_s
                                       << u"delete"_s << u"rev 2"_s << QString();
        // The revision is a string here and still reads as 3; the comment becomes the text after
        // "Revising: ".
        QTest::newRow("revising with comment") << QByteArray(",\"status\":\"revising\",\"comment\":\"shorter\",\"revision\":\"3\"")
                                               << u"warning"_s << u"edit"_s << u"rev 3"_s << u"Revising: shorter"_s;
    }
    void diffCard()
    {
        QFETCH(QByteArray, extra);
        // The extra members follow the patch's closing quote, so a non-empty row must begin with a
        // comma.
        const QVariantMap card = cardOf("{\"kind\":\"agent_diff\",\"session_id\":\"s\",\"change_id\":\"c\",\"path\":\"docs/a.md\",\n            \"additions\":3,\"deletions\":1,\"patch\":\"" + patchOf(30) + "\"" + extra + "}");
        QCOMPARE(card.value(u"accentRole"_s).toString(), FETCHED(QString, accent));
        QCOMPARE(card.value(u"icon"_s).toString(), FETCHED(QString, icon));
        QCOMPARE(card.value(u"revisionText"_s).toString(), FETCHED(QString, revisionText));
        QCOMPARE(card.value(u"revising"_s).toString(), FETCHED(QString, revising));
        // The counts come from the payload's own fields and not from the patch, which has 29 added
        // lines.
        QCOMPARE(card.value(u"additions"_s).toString(), u"+3"_s);
        // The sign is the typographic minus, not the ASCII hyphen, so the expected text must be
        // typed the same way.
        QCOMPARE(card.value(u"deletions"_s).toString(), u"−1"_s);
        // The hunk header counts as a line: 1 + 29 = 30.
        QCOMPARE(card.value(u"lines"_s).toList().size(), 30);
    }

    void confirmCard()
    {
        QJsonArray files;
        // Fifteen files go past the limit of twelve; the first is deleted, the second created and
        // the rest updated, one for each sign checked below.
        for (int i = 0; i < 15; ++i)
            files.append(QJsonObject{{u"path"_s, u"f"_s + QString::number(i)}, {u"action"_s, i == 0 ? u"delete"_s : i == 1 ? u"create"_s : u"update"_s}});
        // The checks differ in how far they got: one with a conclusion, one completed without a
        // conclusion, one with just a name. No checks_state is given.
        const QJsonObject m{{u"kind"_s, u"agent_confirm"_s}, {u"session_id"_s, u"s"_s}, {u"branch"_s, u"agent/x"_s},
                            {u"files"_s, files},
                            {u"checks"_s, QJsonArray{QJsonObject{{u"name"_s, u"ci"_s}, {u"duration_ms"_s, 61000}, {u"conclusion"_s, u"failure"_s}},
                                                    QJsonObject{{u"name"_s, u"lint"_s}, {u"status"_s, u"completed"_s}},
                                                    QJsonObject{{u"name"_s, u"e2e"_s}}}}};
        const QVariantMap card = AgentModule::cardOf(m);
        QCOMPARE(card.value(u"header"_s).toString(), u"Committed to agent/x"_s);
        const QStringList shown = card.value(u"files"_s).toStringList();
        QCOMPARE(shown.size(), 12);
        QCOMPARE(shown[0], u"− f0"_s);
        QCOMPARE(shown[1], u"+ f1"_s);
        QCOMPARE(shown[2], u"± f2"_s);
        // 15 files less the 12 shown leaves 3.
        QCOMPARE(card.value(u"moreText"_s).toString(), u"…and 3 more"_s);
        // Pending checks: a disabled "Open PR" in the muted colour.
        QVERIFY(card.value(u"checksPending"_s).toBool());
        // This follows the missing checks_state, which falls back to pending, and not the single
        // checks, one of which has already failed.
        QCOMPARE(card.value(u"headline"_s).toString(), u"Checks running…"_s);
        QCOMPARE(card.value(u"openLabel"_s).toString(), u"Open PR"_s);
        QCOMPARE(card.value(u"openColorRole"_s).toString(), u"textMuted"_s);
        QVERIFY(!card.value(u"canOpenPr"_s).toBool());
        const QVariantList checks = card.value(u"checks"_s).toList();
        // 61000 ms are 61 seconds, written as 1m 1s.
        QCOMPARE(checks[0].toMap().value(u"text"_s).toString(), u"ci · 1m 1s"_s);
        QCOMPARE(checks[0].toMap().value(u"colorRole"_s).toString(), u"danger"_s);
        // Completed without a conclusion is treated as neither passed nor failed.
        QCOMPARE(checks[1].toMap().value(u"icon"_s).toString(), u"remove_circle"_s);
        QCOMPARE(checks[1].toMap().value(u"colorRole"_s).toString(), u"warning"_s);
        QCOMPARE(checks[2].toMap().value(u"colorRole"_s).toString(), u"textMuted"_s);
    }

    void confirmOpenButton_data()
    {
        QTest::addColumn<QString>("checks");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("accent");
        QTest::newRow("success") << u"success"_s << u"Open PR"_s << u"success"_s << u"Checks passed"_s << u"success"_s;
        // A failure does not block the pull request; it changes the label and uses two roles,
        // warning on the button and danger as the card's accent.
        QTest::newRow("failure") << u"failure"_s << u"Open PR anyway"_s << u"warning"_s << u"Some checks failed"_s << u"danger"_s;
        QTest::newRow("timed out") << u"timed_out"_s << u"Open PR anyway"_s << u"warning"_s << u"CI did not report in time"_s << u"warning"_s;
    }
    void confirmOpenButton()
    {
        QFETCH(QString, checks);
        const QVariantMap card = AgentModule::cardOf(QJsonObject{{u"kind"_s, u"agent_confirm"_s}, {u"session_id"_s, u"s"_s},
                                                                 {u"checks_state"_s, checks}});
        QCOMPARE(card.value(u"openLabel"_s).toString(), FETCHED(QString, label));
        QCOMPARE(card.value(u"openColorRole"_s).toString(), FETCHED(QString, color));
        QCOMPARE(card.value(u"headline"_s).toString(), FETCHED(QString, headline));
        QCOMPARE(card.value(u"accentRole"_s).toString(), FETCHED(QString, accent));
        // Holds for every row: any of these three outcomes leaves the button enabled, unlike the
        // pending state in confirmCard.
        QVERIFY(card.value(u"canOpenPr"_s).toBool());
    }

    void statusCard_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("working");
        QTest::newRow("working") << QByteArray("\"state\":\"implementing\"") << u"accent"_s << u"smart_toy"_s << true;
        // An error changes the accent and icon but not the working flag, which follows the state
        // alone.
        QTest::newRow("error while working") << QByteArray("\"state\":\"committing\",\"error\":\"boom\"") << u"danger"_s << u"error"_s << true;
        QTest::newRow("failed") << QByteArray("\"state\":\"failed\"") << u"danger"_s << u"error"_s << false;
        QTest::newRow("pr opened") << QByteArray("\"state\":\"pr_opened\"") << u"success"_s << u"flag"_s << false;
        QTest::newRow("cancelled") << QByteArray("\"state\":\"cancelled\"") << u"textMuted"_s << u"flag"_s << false;
        // A session waiting for a person looks like a working one, but its working flag is off.
        QTest::newRow("waiting") << QByteArray("\"state\":\"plan_review\"") << u"accent"_s << u"smart_toy"_s << false;
    }
    void statusCard()
    {
        QFETCH(QByteArray, extra);
        // The fixed part already ends in a comma, so these rows begin without one, unlike those of
        // diffCard.
        const QVariantMap card = cardOf("{\"kind\":\"agent_status\",\"session_id\":\"s\"," + extra + "}");
        QCOMPARE(card.value(u"accentRole"_s).toString(), FETCHED(QString, accent));
        QCOMPARE(card.value(u"icon"_s).toString(), FETCHED(QString, icon));
        QCOMPARE(card.value(u"working"_s).toBool(), FETCHED(bool, working));
    }

    void statusLogShowsEight()
    {
        QJsonArray log;
        // Eleven entries, three more than the card shows.
        for (int i = 0; i < 11; ++i)
            log.append(QJsonObject{{u"text"_s, u"step "_s + QString::number(i)}});
        const QVariantMap card = AgentModule::cardOf(QJsonObject{{u"kind"_s, u"agent_status"_s}, {u"session_id"_s, u"s"_s},
                                                                 {u"state"_s, u"planning"_s}, {u"stage_label"_s, u"Planning"_s},
                                                                 {u"log"_s, log}});
        QCOMPARE(card.value(u"headline"_s).toString(), u"Dev agent — Planning"_s);
        const QStringList lines = card.value(u"log"_s).toStringList();
        QCOMPARE(lines.size(), 8);
        // The shown lines begin with the first entry, so a long log is not cut from its front.
        QCOMPARE(lines.first(), u"· step 0"_s);
    }

    void prCard_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("draft");
        // A missing draft key counts as a draft, and without a title the header ends after the
        // number.
        QTest::newRow("no title, no draft key") << QByteArray() << u"PR #12"_s << true;
        QTest::newRow("title, draft false") << QByteArray(",\"title\":\"Docs\",\"draft\":false") << u"PR #12: Docs"_s << false;
    }
    void prCard()
    {
        QFETCH(QByteArray, extra);
        const QVariantMap card = cardOf("{\"kind\":\"agent_pr\",\"session_id\":\"s\",\"number\":12,\"url\":\"https://f/pr/12\"" + extra + "}");
        QCOMPARE(card.value(u"header"_s).toString(), FETCHED(QString, header));
        QCOMPARE(card.value(u"draft"_s).toBool(), FETCHED(bool, draft));
    }

    void unparsablePayloadsFallBack()
    {
        // The first payload lacks the number and url, the second has a path that climbs out of the
        // repository. Both still give a card, of kind "unsupported", so a caller has something to
        // show.
        QCOMPARE(cardOf("{\"kind\":\"agent_pr\",\"session_id\":\"s\"}").value(u"kind"_s).toString(), u"unsupported"_s);
        QCOMPARE(cardOf("{\"kind\":\"agent_diff\",\"session_id\":\"s\",\"change_id\":\"c\",\"path\":\"../x\"}").value(u"kind"_s).toString(),
                 u"unsupported"_s);
    }
};

// Runs on a QCoreApplication, which needs no display. The class is declared in a source file, so
// its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestAgentCards)
#include "tst_agent_cards.moc"

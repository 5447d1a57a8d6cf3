/*
 * Checks how GitHub answers in JSON become pull request, changed file and repository binding
 * records, and what the app sends back. Most slots are table-driven: a row holds raw JSON, json()
 * parses it, a reader builds the record, and the fields are compared with the row's other columns.
 * Pull request reading is strict about wrong types, while the webhook reader passes over entries
 * it cannot use. Nothing goes over a network and the slots share no state, so they can run in any
 * order.
 */
#include "features/github/domain/github_records.h"
#include "features/github/domain/pulls_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

// The current row's value of a column, inside an expression (QFETCH declares a variable instead).
#define FETCHED(Type, name) (*static_cast<Type *>(QTest::qData(#name, ::qMetaTypeId<Type>())))

namespace {

// Text that does not parse gives a null document, whose object() is empty. A typing error in a
// payload would therefore read like "{}" and show up as default values, not as a parse error.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Joins the kinds into one string such as "hunk,deletion,addition", so that a single comparison
// covers the number of lines, their order and their kinds. No lines give an empty string.
QString kindsOf(const QList<DiffLine> &lines)
{
    QStringList names;
    for (const DiffLine &l : lines)
        names.append(diffLineKindName(l.kind));
    return names.join(u',');
}

} // namespace

class TestGithubRecords : public QObject {
    Q_OBJECT

private slots:
    void pullRequestReading_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("refs");
        // The body is a QVariant because three cases must stay apart: missing (invalid), empty,
        // and filled.
        QTest::addColumn<QVariant>("body");

        QTest::newRow("full") << QByteArray("{\"number\":7,\"title\":\"Fix\",\"draft\":true,\"user\":{\"login\":\"al\",\"avatar_url\":\"x\"},\n            \"head\":{\"ref\":\"fix\"},\"base\":{\"ref\":\"main\"},\"body\":\"why\",\"state\":\"open\",\"updated_at\":\"2024-01-01\"}")
                              << 7 << u"Fix"_s << true << u"al"_s << u"fix→main"_s << QVariant(u"why"_s);
        // With no keys at all the record is still usable: number 0, placeholder title and login,
        // and two empty refs, which leave the bare arrow in the refs column.
        QTest::newRow("empty object takes every default")
            << QByteArray("{}") << 0 << u"(untitled)"_s << false << u"unknown"_s << u"→"_s << QVariant();
        // 12.9 must become 12; rounding would give 13.
        QTest::newRow("fraction is truncated") << QByteArray("{\"number\":12.9}") << 12 << u"(untitled)"_s << false
                                               << u"unknown"_s << u"→"_s << QVariant();
        // JSON null counts as a missing value, not as a wrong type. So "user":null ends in the
        // login "unknown", whereas a user given as a string makes the reader throw in the next
        // test.
        QTest::newRow("null user and refs count as empty")
            << QByteArray("{\"number\":1,\"user\":null,\"head\":null,\"base\":{}}") << 1 << u"(untitled)"_s << false
            << u"unknown"_s << u"→"_s << QVariant();
        // QVariant(QString()) is valid, so this row expects a body that is present and empty.
        QTest::newRow("empty body is still a body") << QByteArray("{\"body\":\"\"}") << 0 << u"(untitled)"_s << false
                                                    << u"unknown"_s << u"→"_s << QVariant(QString());
    }
    void pullRequestReading()
    {
        QFETCH(QByteArray, payload);
        const PullRequest pr = PullRequest::fromJson(json(payload));
        QCOMPARE(pr.number, FETCHED(int, number));
        QCOMPARE(pr.title, FETCHED(QString, title));
        QCOMPARE(pr.draft, FETCHED(bool, draft));
        QCOMPARE(pr.login, FETCHED(QString, login));
        // Both refs are joined in one string with the head first, so a mix-up shows at once: the
        // full row would read "main→fix".
        QCOMPARE(pr.headRef + u"→"_s + pr.baseRef, FETCHED(QString, refs));
        QFETCH(QVariant, body);
        // Must come before the body is dereferenced. If the presence differs, QCOMPARE leaves the
        // slot and the empty optional is not touched.
        QCOMPARE(pr.body.has_value(), body.isValid());
        if (body.isValid())
            QCOMPARE(*pr.body, body.toString());
    }

    // A wrong type anywhere spoils the whole answer, naming the key.
    void mistypedValuesRefuseTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("key");
        QTest::newRow("number as text") << QByteArray("{\"pulls\":[{\"number\":\"7\"}]}") << u"number"_s;
        QTest::newRow("title as number") << QByteArray("{\"pulls\":[{\"title\":3}]}") << u"title"_s;
        QTest::newRow("draft as text") << QByteArray("{\"pulls\":[{\"draft\":\"yes\"}]}") << u"draft"_s;
        QTest::newRow("user as string") << QByteArray("{\"pulls\":[{\"user\":\"al\"}]}") << u"user"_s;
        // For a nested value the error names the innermost key: "login" here and "ref" in the next
        // row, not "user" or "head".
        QTest::newRow("login as number") << QByteArray("{\"pulls\":[{\"user\":{\"login\":1}}]}") << u"login"_s;
        QTest::newRow("head ref as list") << QByteArray("{\"pulls\":[{\"head\":{\"ref\":[]}}]}") << u"ref"_s;
        // The type is checked even for a value the interface does not display, so a wrong "state"
        // still spoils the answer.
        QTest::newRow("state as number (read, not shown)") << QByteArray("{\"pulls\":[{\"state\":1}]}") << u"state"_s;
        // A list element has no key of its own, so the error names the list that holds it.
        QTest::newRow("element not an object") << QByteArray("{\"pulls\":[1]}") << u"pulls"_s;
        QTest::newRow("list not a list") << QByteArray("{\"pulls\":{}}") << u"pulls"_s;
    }
    void mistypedValuesRefuseTheAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, key);
        try {
            // The returned list is dropped on purpose: reaching the next statement already means
            // that nothing was thrown, and QFAIL reports it.
            pullRequestsFromAnswer(QJsonDocument::fromJson(answer).object());
            QFAIL("the answer was accepted");
        } catch (const GithubFormatError &e) {
            QCOMPARE(e.key(), key);
        }
    }

    void pullRequestListsKeepTheBackendsOrder()
    {
        // A missing "pulls" key is an empty list and not an error, unlike the row above where
        // "pulls" has the wrong type.
        QCOMPARE(pullRequestsFromAnswer(QJsonObject{}).size(), 0);
        // 9, 2, 5 is sorted neither way. Ascending order would put 2 first and descending order
        // would put 2 last, so the checks on the first and last element catch either kind of
        // sorting.
        const auto list = pullRequestsFromAnswer(json("{\"pulls\":[{\"number\":9},{\"number\":2},{\"number\":5}]}"));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].number, 9);
        QCOMPARE(list[2].number, 5);
    }

    void pullRequestFileReading_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("additions");
        QTest::addColumn<int>("deletions");
        // Only the presence of the patch is compared, not its text, because a file without one is
        // a normal case.
        QTest::addColumn<bool>("hasPatch");
        QTest::newRow("full") << QByteArray("{\"filename\":\"a/b.c\",\"status\":\"added\",\"additions\":3,\"deletions\":1,\"patch\":\"@@\"}")
                              << u"a/b.c"_s << u"added"_s << 3 << 1 << true;
        QTest::newRow("defaults") << QByteArray("{}") << QString() << u"modified"_s << 0 << 0 << false;
        // Also shows the truncation of counts: 0.7 additions become 0, and the absent deletions
        // are 0 as well.
        QTest::newRow("binary file has no patch") << QByteArray("{\"filename\":\"x.png\",\"status\":\"renamed\",\"additions\":0.7}")
                                                  << u"x.png"_s << u"renamed"_s << 0 << 0 << false;
    }
    void pullRequestFileReading()
    {
        QFETCH(QByteArray, payload);
        const PullRequestFile f = PullRequestFile::fromJson(json(payload));
        QCOMPARE(f.filename, FETCHED(QString, filename));
        QCOMPARE(f.status, FETCHED(QString, status));
        QCOMPARE(f.additions, FETCHED(int, additions));
        QCOMPARE(f.deletions, FETCHED(int, deletions));
        QCOMPARE(f.patch.has_value(), FETCHED(bool, hasPatch));
    }

    void bindingFromWebhooks_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("binding"); // display form + "@" + channel, or empty for none
        // "a/b/c" is not an owner and a name, so the search moves on to the next entry instead of
        // giving up. The expected "own/name@c2" also proves that the channel comes from the same
        // entry as the repository.
        QTest::newRow("three parts skipped, two parts bind")
            << QByteArray("{\"webhooks\":[{\"repo\":\"a/b/c\",\"channel_id\":\"c1\"},{\"repo\":\"own/name\",\"channel_id\":\"c2\"}]}")
            << u"own/name@c2"_s;
        // Both halves must be filled: "/name" lacks the owner and "o/" lacks the name.
        QTest::newRow("empty owner skipped") << QByteArray("{\"webhooks\":[{\"repo\":\"/name\"},{\"repo\":\"o/\"}]}") << QString();
        // A channel id of the wrong type is read as empty and the binding still counts, where the
        // pull request reader would throw.
        QTest::newRow("no channel id") << QByteArray("{\"webhooks\":[{\"repo\":\"o/n\",\"channel_id\":5}]}") << u"o/n@"_s;
        QTest::newRow("repo not a string") << QByteArray("{\"webhooks\":[{\"repo\":[\"o\",\"n\"]}]}") << QString();
        QTest::newRow("no list") << QByteArray("{}") << QString();
    }
    void bindingFromWebhooks()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, binding);
        const auto b = repoBindingFromAnswer(json(answer));
        // An empty column can safely mean "no binding", since the text built for a real one
        // contains at least the "@".
        QCOMPARE(b.has_value(), !binding.isEmpty());
        if (b)
            QCOMPARE(b->displayName() + u'@' + b->channelId, binding);
    }

    void patchLinesAreClassified_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("kinds");
        QTest::newRow("empty patch") << QString() << QString();
        // Splitting at each "\n" leaves an empty piece after the last one, which is kept as a
        // context line. numberPatch, tested in tst_unified_diff.cpp, drops that piece.
        QTest::newRow("trailing break gives a final empty context line")
            << u"@@ -1 +1 @@\n-a\n+b\n"_s << u"hunk,deletion,addition,context"_s;
        // The text here is one file's patch without file headers, so "+++ added" is an added line
        // whose content is "++ added".
        QTest::newRow("triple markers are lines, not headers")
            << u"+++ added\n--- removed\n context"_s << u"addition,deletion,context"_s;
        QTest::newRow("backslash note is meta") << u"-x\n\\ No newline at end of file"_s << u"deletion,meta"_s;
        // Two "@" at the start are enough for a hunk line; what follows them is not examined.
        QTest::newRow("@@ wins over everything") << u"@@@ odd"_s << u"hunk"_s;
        QTest::newRow("empty line between") << u"+a\n\n+b"_s << u"addition,context,addition"_s;
    }
    void patchLinesAreClassified()
    {
        QFETCH(QString, patch);
        QCOMPARE(kindsOf(parsePatch(patch)), FETCHED(QString, kinds));
    }

    void providerPathsAndKeys()
    {
        QCOMPARE(PullsPaths::bindings(u"s1"_s), u"/github/webhooks/s1"_s);
        QCOMPARE(PullsPaths::pulls({u"o"_s, u"r"_s}), u"/github/repos/o/r/pulls"_s);
        QCOMPARE(PullsPaths::files({u"o"_s, u"r"_s, 4}), u"/github/repos/o/r/pulls/4/files"_s);
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces. The next line shows that requests differing just in the pull request number
        // are unequal.
        QVERIFY((PullFilesRequest{u"o"_s, u"r"_s, 4} == PullFilesRequest{u"o"_s, u"r"_s, 4}));
        QVERIFY(!(PullFilesRequest{u"o"_s, u"r"_s, 4} == PullFilesRequest{u"o"_s, u"r"_s, 5}));
    }

    void reviewAndSummaryBodies()
    {
        // With no comment the "body" key is left out altogether instead of being sent as an empty
        // string.
        QCOMPARE(PullActions::reviewBody(QString(), u"COMMENT"_s), (QJsonObject{{u"event"_s, u"COMMENT"_s}}));
        QCOMPARE(PullActions::reviewBody(u"ok"_s, u"APPROVE"_s),
                 (QJsonObject{{u"event"_s, u"APPROVE"_s}, {u"body"_s, u"ok"_s}}));
        // A missing body and an empty channel id both leave their keys out, so just the four fixed
        // fields remain.
        const QJsonObject bare = PullActions::summaryBody(std::nullopt, QString(), 3, u"o"_s, u"r"_s, u"T"_s);
        QCOMPARE(bare, (QJsonObject{{u"owner"_s, u"o"_s}, {u"repo"_s, u"r"_s}, {u"number"_s, 3}, {u"title"_s, u"T"_s}}));
        // The first argument is an optional that holds an empty string, so "body" is sent as "".
        // That differs from reviewBody, where an empty string drops the key.
        const QJsonObject full = PullActions::summaryBody(u""_s, u"c9"_s, 3, u"o"_s, u"r"_s, u"T"_s);
        QCOMPARE(full.value(u"body"_s), QJsonValue(u""_s));
        QCOMPARE(full.value(u"channel_id"_s), QJsonValue(u"c9"_s));
        // The number must go out as a JSON number, not as the text "3".
        QVERIFY(full.value(u"number"_s).isDouble());
    }
};

// The guiless main creates a QCoreApplication, so this test runs without a display.
QTEST_GUILESS_MAIN(TestGithubRecords)
#include "tst_github_records.moc"

/*
 * Checks the decisions and wording of the GitHub views, and the list model that shows a pull
 * request's files as rows that open and close. The rule slots feed plain values to stateless
 * functions and compare the answers, mostly from tables. The last slot is different: it drives one
 * model through a sequence of toggles, and each expected row number depends on the toggles before
 * it, so its steps cannot be reordered.
 */
#include "features/github/domain/github_rules.h"
#include "features/github/presentation/diff_lines_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// The current row's value of a column, inside an expression (QFETCH declares a variable instead).
#define FETCHED(Type, name) (*static_cast<Type *>(QTest::qData(#name, ::qMetaTypeId<Type>())))

class TestGithubRules : public QObject {
    Q_OBJECT

private slots:
    // The review bar: only a change request needs a comment; blanks are no comment.
    void reviewRules_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<QString>("label");
        QTest::newRow("approve, empty") << u"APPROVE"_s << QString() << true << u"Approval"_s;
        QTest::newRow("comment, empty") << u"COMMENT"_s << QString() << true << u"Comment"_s;
        // Spaces, line breaks and tabs alone count as no comment, so a change request with them is
        // held back. An approval with an empty comment still goes out.
        QTest::newRow("request changes, blanks") << u"REQUEST_CHANGES"_s << u"  \n\t"_s << false << u"Change request"_s;
        QTest::newRow("request changes, text") << u"REQUEST_CHANGES"_s << u" why "_s << true << u"Change request"_s;
    }
    void reviewRules()
    {
        QFETCH(QString, event);
        // checkReview answers with an enum; comparing it with send reduces it to the yes or no
        // held in the table, so the reason for a refusal is not checked here.
        QCOMPARE(GithubRules::checkReview(event, FETCHED(QString, comment)) == GithubRules::ReviewCheck::send, FETCHED(bool, sends));
        QCOMPARE(GithubRules::reviewLabel(event), FETCHED(QString, label));
    }

    void reviewFailureWording()
    {
        // Status 422 has its own wording. For other codes the text handed in by the caller comes
        // back unchanged, including 0, which is no HTTP status at all.
        QCOMPARE(GithubRules::reviewErrorText(422, u"friendly"_s),
                 u"GitHub refused that review — you can't approve your own pull request, and requesting changes needs a comment."_s);
        QCOMPARE(GithubRules::reviewErrorText(500, u"friendly"_s), u"friendly"_s);
        QCOMPARE(GithubRules::reviewErrorText(0, u"friendly"_s), u"friendly"_s);
    }

    void connectErrors_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        // The rule receives the whole error message and finds the status inside it, so text in
        // front of the code must not disturb the match.
        QTest::newRow("401") << u"POST /github/connect-token failed: bad response 401"_s
                             << u"GitHub rejected that token. Check it has the \"repo\" scope and has not expired."_s;
        QTest::newRow("422") << u"bad response 422"_s << u"That GitHub account is already linked to another user."_s;
        QTest::newRow("other") << u"connection error"_s << u"Could not connect. Please try again."_s;
    }
    void connectErrors()
    {
        QFETCH(QString, error);
        QCOMPARE(GithubRules::connectTokenError(error), FETCHED(QString, text));
    }

    void resyncWording_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        // Two different problems share status 403 and are told apart by the rest of the message.
        // This special case has to win over the general 403 wording in the next row.
        QTest::newRow("403 not connected") << u"bad response 403 Connect your GitHub account first"_s << u"Connect your GitHub account first."_s;
        QTest::newRow("403") << u"bad response 403 Forbidden"_s << u"You need the Manage Webhooks permission to do this."_s;
        QTest::newRow("502") << u"bad response 502"_s << u"GitHub rejected the update. Check you still have admin access to the repo."_s;
        QTest::newRow("other") << u"timeout"_s << u"Could not re-sync. Please try again."_s;
    }
    void resyncWording()
    {
        QFETCH(QString, error);
        QCOMPARE(GithubRules::resyncError(error), FETCHED(QString, text));
        // These two checks do not use the row. They sit in a table-driven slot, so they simply
        // repeat for each row with the same result.
        QCOMPARE(GithubRules::resyncResult(u"already_current"_s), u"Already up to date — branch rooms are set up correctly."_s);
        QCOMPARE(GithubRules::resyncResult(u"updated"_s), u"Repository re-synced. Branch rooms will now stay in step."_s);
    }

    void tokenAndLinks()
    {
        // White space goes from the middle too, not just from the ends, so a token broken by a
        // space or a line break while being copied still becomes one piece.
        QCOMPARE(GithubRules::sanitizeToken(u" ghp_ab cd\nef\t "_s), u"ghp_abcdef"_s);
        QCOMPARE(GithubRules::sanitizeToken(u"   \n "_s), QString());
        // The base address has a path of its own, "/forge", which must survive. Resolving
        // "/settings/..." as an absolute path would drop it.
        QCOMPARE(GithubRules::newTokenPage(QUrl(u"http://127.0.0.1:4000/forge"_s)).toString(),
                 u"http://127.0.0.1:4000/forge/settings/tokens/new?scopes=repo&description=Ostrel"_s);
        QVERIFY(GithubRules::isWebLink(QUrl(u"https://github.com/o/r/pull/1"_s)));
        QVERIFY(GithubRules::isWebLink(QUrl(u"http://127.0.0.1/x"_s)));
        // A link needs the http or https scheme; one that would open a local file or run a script
        // is refused.
        QVERIFY(!GithubRules::isWebLink(QUrl(u"file:///etc/passwd"_s)));
        QVERIFY(!GithubRules::isWebLink(QUrl(u"javascript:alert(1)"_s)));
        // The scheme alone is not enough. Without "//" the rest of this address is a path and the
        // host is empty, so it is refused as well.
        QVERIFY(!GithubRules::isWebLink(QUrl(u"https:nohost"_s)));
        QCOMPARE(GithubRules::proposeSuccessText(7), u"Opened pull request #7 — review it before merging"_s);
        // Without a number the message falls back to a shorter sentence instead of showing an
        // empty "#".
        QCOMPARE(GithubRules::proposeSuccessText(std::nullopt), u"Pull request opened"_s);
    }

    void badges_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("color");
        QTest::newRow("added") << u"added"_s << u"A"_s << u"success"_s;
        QTest::newRow("removed") << u"removed"_s << u"D"_s << u"danger"_s;
        QTest::newRow("renamed") << u"renamed"_s << u"R"_s << u"info"_s;
        // "copied" has no badge of its own and shares the letter and colour of a modified file.
        QTest::newRow("copied") << u"copied"_s << u"M"_s << u"warning"_s;
        QTest::newRow("modified") << u"modified"_s << u"M"_s << u"warning"_s;
    }
    void badges()
    {
        QFETCH(QString, status);
        // The badge is a map read by key, so the names "letter" and "colorRole" are part of what
        // is being fixed here.
        const QVariantMap badge = GithubRules::statusBadge(status);
        QCOMPARE(badge.value(u"letter"_s).toString(), FETCHED(QString, letter));
        QCOMPARE(badge.value(u"colorRole"_s).toString(), FETCHED(QString, color));
    }

    void branchEventWarning()
    {
        // Having "create" without "delete" still counts as lacking, and so does an empty list. An
        // unrelated event such as "push" does no harm in the complete list below.
        QVERIFY(GithubRules::lacksBranchEvents({u"push"_s, u"create"_s}));
        QVERIFY(GithubRules::lacksBranchEvents({}));
        QVERIFY(!GithubRules::lacksBranchEvents({u"push"_s, u"create"_s, u"delete"_s}));
    }

    // Five files: the first three open; toggling one file moves only its own rows.
    void diffModelTogglesOneFile()
    {
        DiffLinesModel model;
        // The tester listens to the model's signals and checks the rules of the item model
        // interface after each change. It is attached before setFiles so that the first fill is
        // covered too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVariantList files;
        // Files 0 to 3 get a patch of four lines (hunk, context, deletion, addition). File 4 gets
        // none and serves for the note row further down.
        for (int i = 0; i < 5; ++i) {
            files.append(QVariantMap{{u"filename"_s, u"f"_s + QString::number(i)}, {u"status"_s, u"modified"_s},
                                     {u"hasPatch"_s, i != 4}, {u"patch"_s, i == 4 ? QString() : u"@@ -1,2 +1,2 @@\n a\n-b\n+c"_s}});
        }
        model.setFiles(files);
        // Three opened files of four rows each plus five headers.
        QCOMPARE(model.rowCount(), 3 * 4 + 5);
        // isExpanded, toggle and headerRow take the index of a file, while index() takes a row;
        // the two numberings drift apart as soon as a file is open.
        QVERIFY(model.isExpanded(2));
        QVERIFY(!model.isExpanded(3));
        // Each of the three open files in front takes a header and four lines, so the fourth
        // header is at row 3 * 5 = 15.
        QCOMPARE(model.headerRow(3), 15);

        // The spies are created after setFiles, so they count just what the toggles cause.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.toggle(3);
        QCOMPARE(inserted.size(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row. With the header at 15,
        // the four lines take rows 16 to 19.
        QCOMPARE(inserted[0][1].toInt(), 16);
        QCOMPARE(inserted[0][2].toInt(), 19);
        // Opening a file must not reset the model, because a view would then discard its state for
        // all rows.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.data(model.index(16), DiffLinesModel::KindRole).toString(), u"hunk"_s);
        QCOMPARE(model.data(model.index(17), DiffLinesModel::KindRole).toString(), u"context"_s);
        QCOMPARE(model.data(model.index(18), DiffLinesModel::KindRole).toString(), u"deletion"_s);
        QCOMPARE(model.data(model.index(18), DiffLinesModel::OldLineRole).toInt(), 2);
        QCOMPARE(model.data(model.index(18), DiffLinesModel::NewLineRole).toInt(), 0);
        QCOMPARE(model.data(model.index(19), DiffLinesModel::NewLineRole).toInt(), 2);
        QCOMPARE(model.data(model.index(15), DiffLinesModel::ExpandedRole).toBool(), true);

        // A file without a patch shows one note row when opened.
        model.toggle(4);
        QCOMPARE(model.data(model.index(model.headerRow(4) + 1), DiffLinesModel::RowTypeRole).toString(), u"nopatch"_s);
        // Five headers, four open files of four lines and the single note row make 22.
        QCOMPARE(model.rowCount(), 5 * 1 + 4 * 4 + 1);

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.toggle(0);
        QCOMPARE(removed.size(), 1);
        // File 0 has its header at row 0, so closing it removes rows 1 to 4 and the header itself
        // stays.
        QCOMPARE(removed[0][1].toInt(), 1);
        QCOMPARE(removed[0][2].toInt(), 4);
        // The next header moves up from row 5 to row 1. The two checks after it make sure that the
        // row now shows file 1 and that this file is still open.
        QCOMPARE(model.headerRow(1), 1);
        QCOMPARE(model.data(model.index(1), DiffLinesModel::FilenameRole).toString(), u"f1"_s);
        QVERIFY(model.isExpanded(1));
    }
};

QTEST_GUILESS_MAIN(TestGithubRules)
#include "tst_github_rules.moc"

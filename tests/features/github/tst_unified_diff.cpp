/*
 * Checks the parser for unified diffs against real git output as well as hand-written patches.
 * initTestCase builds a temporary repository, stages one change of every needed shape, and stores
 * the diff in m_diff and the file contents in m_contents. QtTest runs that slot first, and the
 * later slots only read the two, so each parses the diff afresh and does not depend on the others.
 * The repository itself must outlive them, because one test asks git again for its own counts. A
 * git program has to be available.
 */
#include "features/github/domain/unified_diff.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The current row's value of a column, inside an expression (QFETCH declares a variable instead).
#define FETCHED(Type, name) (*static_cast<Type *>(QTest::qData(#name, ::qMetaTypeId<Type>())))

namespace {

// Runs git in `dir` and answers its standard output (the test fails on a non-zero exit).
QByteArray git(const QString &dir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // The settings are passed with each call so that the user's own git configuration does not
    // matter: commit needs a name and an address, and autocrlf=false keeps the carriage returns of
    // win.txt in the diff.
    p.start(u"git"_s, QStringList{u"-c"_s, u"user.name=t"_s, u"-c"_s, u"user.email=t@x"_s, u"-c"_s,
                                  u"core.autocrlf=false"_s} + args);
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        qWarning() << "git" << args << p.readAllStandardError();
    return p.readAllStandardOutput();
}

void write(const QString &dir, const QString &name, const QByteArray &content)
{
    // Creates the folders in front of the name first, since opening a file for writing does not
    // create them; "src/edit.txt" needs this.
    QDir(dir).mkpath(QFileInfo(dir + u'/' + name).path());
    QFile f(dir + u'/' + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Both ends are included: numbered(1, 3) gives three lines, each closed by a line break. Distinct
// lines let a wrong line number show up as a wrong text.
QByteArray numbered(int from, int to, const char *prefix = "line ")
{
    QByteArray out;
    for (int i = from; i <= to; ++i)
        out += prefix + QByteArray::number(i) + '\n';
    return out;
}

// Lines of a file as git counts them; a CR before the break is part of the line for git but not
// for the parser, so it is dropped here too.
QStringList linesOf(const QByteArray &content)
{
    QStringList lines = QString::fromUtf8(content).split(u'\n');
    // Removes at most one empty piece, the one behind the final line break. "a\nb\n" gives a and
    // b, "a\nb\nc" keeps its last line, and a real blank line at the end survives.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    return lines;
}

} // namespace

class TestUnifiedDiff : public QObject {
    Q_OBJECT

    QTemporaryDir m_repo;
    // Holds the staged diff as git printed it, filled once by initTestCase.
    QString m_diff;
    // A renamed file is stored under its new path with the old file's content as the first half.
    // For the deleted file and the binary one the second half stays empty.
    QHash<QString, QPair<QByteArray, QByteArray>> m_contents; // path -> old, new

private slots:
    // One repository whose staged change holds every shape the viewer must read.
    void initTestCase()
    {
        QVERIFY(m_repo.isValid());
        const QString d = m_repo.path();
        git(d, {u"init"_s, u"-q"_s});
        // Thirty lines with one changed later leave the two files similar enough for git to report
        // a rename instead of a deletion and an addition.
        const QByteArray moved = numbered(1, 30, "moved ");
        // The length is given because the data contains zero bytes; without it the array would end
        // after the first 8. Those zero bytes are also what makes git treat the file as binary.
        QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        m_contents = {
            {u"src/edit.txt"_s, {numbered(1, 40), {}}},
            {u"old/name.txt"_s, {moved, {}}},
            {u"tail.txt"_s, {"a\nb\nc", {}}},
            {u"win.txt"_s, {"one\r\ntwo\r\nthree\r\n", {}}},
            {u"gone.txt"_s, {"bye\nbye\n", {}}},
            {u"img.bin"_s, {binary, {}}},
        };
        for (auto it = m_contents.cbegin(); it != m_contents.cend(); ++it)
            write(d, it.key(), it.value().first);
        git(d, {u"add"_s, u"-A"_s});
        git(d, {u"commit"_s, u"-q"_s, u"-m"_s, u"base"_s});

        QByteArray edited = numbered(1, 40);
        edited.replace("line 3\n", "line three\n");
        edited.replace("line 20\n", "");
        edited.replace("line 35\n", "line 35\ninserted a\ninserted b\n");
        m_contents[u"src/edit.txt"_s].second = edited;
        write(d, u"src/edit.txt"_s, edited);

        // The old path must be gone before staging, or git would see a new file beside an
        // unchanged one and no rename.
        QVERIFY(QFile::remove(d + u"/old/name.txt"_s));
        QByteArray movedEdited = moved;
        movedEdited.replace("moved 15\n", "moved fifteen\n");
        write(d, u"new/name.txt"_s, movedEdited);
        m_contents.insert(u"new/name.txt"_s, {moved, movedEdited});

        // Neither version ends in a line break, so git writes its note twice, once after the old
        // last line and once after the new one.
        m_contents[u"tail.txt"_s].second = "a\nB\nC";
        write(d, u"tail.txt"_s, "a\nB\nC");
        m_contents[u"win.txt"_s].second = "one\r\n2\r\nthree\r\n";
        write(d, u"win.txt"_s, "one\r\n2\r\nthree\r\n");
        QFile::remove(d + u"/gone.txt"_s);
        // Byte 9 is one of the zero bytes; its neighbours stay zero, so the changed file is still
        // binary for git.
        binary[9] = 'X';
        write(d, u"img.bin"_s, binary);
        write(d, u"fresh.txt"_s, "new\nfile\n");
        m_contents.insert(u"fresh.txt"_s, {{}, "new\nfile\n"});
        // Stages the deletions and new files along with the edits. The diff below compares the
        // index with HEAD, so anything not staged would be absent from it.
        git(d, {u"add"_s, u"-A"_s});
        m_diff = QString::fromUtf8(git(d, {u"diff"_s, u"--cached"_s, u"-M"_s, u"HEAD"_s}));
        // Makes sure that git really produced the rename and the missing line break. Otherwise the
        // later slots would fail with less telling messages or miss these cases.
        QVERIFY(m_diff.contains(u"rename from old/name.txt"_s));
        QVERIFY(m_diff.contains(u"\\ No newline at end of file"_s));
    }

    void filesOfRealGitOutput_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("oldPath");
        QTest::addColumn<bool>("binary");
        QTest::newRow("modified") << u"src/edit.txt"_s << u"modified"_s << u"src/edit.txt"_s << false;
        QTest::newRow("renamed with an edit") << u"new/name.txt"_s << u"renamed"_s << u"old/name.txt"_s << false;
        QTest::newRow("no newline at end") << u"tail.txt"_s << u"modified"_s << u"tail.txt"_s << false;
        QTest::newRow("windows line endings") << u"win.txt"_s << u"modified"_s << u"win.txt"_s << false;
        QTest::newRow("deleted") << u"gone.txt"_s << u"removed"_s << u"gone.txt"_s << false;
        // An added file has no earlier path, so oldPath is empty. The deleted file above still
        // answers path() with its old name.
        QTest::newRow("added") << u"fresh.txt"_s << u"added"_s << QString() << false;
        QTest::newRow("binary") << u"img.bin"_s << u"modified"_s << u"img.bin"_s << true;
    }
    void filesOfRealGitOutput()
    {
        QFETCH(QString, path);
        const QList<DiffFile> files = parseUnifiedDiff(m_diff);
        // Seven files: the rename counts once, not as a deletion and an addition.
        QCOMPARE(files.size(), 7);
        const auto it = std::find_if(files.cbegin(), files.cend(), [&](const DiffFile &f) { return f.path() == path; });
        QVERIFY2(it != files.cend(), qPrintable(path));
        QCOMPARE(it->status, FETCHED(QString, status));
        QCOMPARE(it->oldPath, FETCHED(QString, oldPath));
        QCOMPARE(it->binary, FETCHED(bool, binary));
        if (it->binary)
            QVERIFY(it->lines.isEmpty());
    }

    // git's own counts are the oracle for the additions and deletions of every text file.
    void countsAgreeWithNumstat()
    {
        const QString numstat = QString::fromUtf8(
            git(m_repo.path(), {u"diff"_s, u"--cached"_s, u"-M"_s, u"--numstat"_s, u"HEAD"_s}));
        const QList<DiffFile> files = parseUnifiedDiff(m_diff);
        int checked = 0;
        for (const QString &row : numstat.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList cols = row.split(u'\t');
            // Numstat prints "-" in place of the counts of a binary file, which has no lines to
            // compare.
            if (cols[0] == u"-"_s)
                continue;
            QString path = cols[2];
            // The test data holds a single rename, so its path can be filled in directly instead
            // of being worked out from git's short form.
            if (path.contains(u" => "_s)) // "{old => new}/name.txt" or "old => new"
                path = u"new/name.txt"_s;
            const auto it = std::find_if(files.cbegin(), files.cend(), [&](const DiffFile &f) { return f.path() == path; });
            QVERIFY2(it != files.cend(), qPrintable(path));
            QCOMPARE(it->additions, cols[0].toInt());
            QCOMPARE(it->deletions, cols[1].toInt());
            ++checked;
        }
        // Seven files less the binary one. Without this check an empty answer from git would skip
        // the loop and pass.
        QCOMPARE(checked, 6);
    }

    // Every numbered line must be the line of the file at that position: the old file for
    // deletions, the new one for additions, both for context.
    void lineNumbersPointIntoTheFiles()
    {
        for (const DiffFile &f : parseUnifiedDiff(m_diff)) {
            if (f.binary)
                continue;
            const auto contents = m_contents.value(f.path());
            const QStringList oldLines = linesOf(contents.first);
            const QStringList newLines = linesOf(f.status == u"removed"_s ? QByteArray() : contents.second);
            for (const NumberedDiffLine &l : f.lines) {
                QVERIFY2(!l.text.endsWith(u'\r'), qPrintable(f.path()));
                if (l.kind == DiffLineKind::hunk || l.kind == DiffLineKind::meta) {
                    // Hunk headers and notes are not lines of either file, so both their numbers
                    // are 0.
                    QCOMPARE(l.oldLine + l.newLine, 0);
                    continue;
                }
                // Cuts off the marker (space, plus or minus) to get the text as it stands in the
                // file.
                const QString body = l.text.mid(1);
                // Numbers start at 1 and list positions at 0, hence the minus one. value() with a
                // fallback turns a number outside the file into a failed comparison instead of a
                // crash.
                if (l.kind != DiffLineKind::addition)
                    QCOMPARE(oldLines.value(l.oldLine - 1, u"<none>"_s), body);
                if (l.kind != DiffLineKind::deletion)
                    QCOMPARE(newLines.value(l.newLine - 1, u"<none>"_s), body);
                // The number 0 stands for "not in this version", and it must appear exactly for
                // additions on the old side and for deletions on the new side.
                QCOMPARE(l.oldLine == 0, l.kind == DiffLineKind::addition);
                QCOMPARE(l.newLine == 0, l.kind == DiffLineKind::deletion);
            }
        }
    }

    void noNewlineNoteStaysWithItsHunk()
    {
        const QList<DiffFile> files = parseUnifiedDiff(m_diff);
        const auto tail = std::find_if(files.cbegin(), files.cend(), [](const DiffFile &f) { return f.path() == u"tail.txt"_s; });
        QVERIFY(tail != files.cend());
        QStringList shape;
        for (const NumberedDiffLine &l : tail->lines)
            shape.append(diffLineKindName(l.kind));
        // Each note has to follow the last line of its own side. The first one comes in the middle
        // of the hunk, so the parser must go on reading the additions after it.
        QCOMPARE(shape.join(u','), u"hunk,context,deletion,deletion,meta,addition,addition,meta"_s);
    }

    // The same output saved with Windows line breaks reads the same.
    void crlfOutputReadsLikeLf()
    {
        QString crlf = m_diff;
        // Lines of win.txt already end in "\r\n" and become "\r\r\n" here, so more than one
        // carriage return must go for the results to match.
        crlf.replace(u"\n"_s, u"\r\n"_s);
        const QList<DiffFile> a = parseUnifiedDiff(m_diff);
        const QList<DiffFile> b = parseUnifiedDiff(crlf);
        QCOMPARE(b.size(), a.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            QCOMPARE(b[i].path(), a[i].path());
            QCOMPARE(b[i].status, a[i].status);
            QCOMPARE(b[i].lines, a[i].lines);
        }
    }

    // A line "--- x" inside a hunk is a deletion of "-- x", not the next file's header.
    void markerLookalikesInsideHunks()
    {
        const QString diff = u"diff --git a/m.md b/m.md\nindex 1..2 100644\n--- a/m.md\n+++ b/m.md\n"
                             "@@ -1,2 +1,2 @@\n--- old rule\n+++ new rule\n keep\n"_s;
        const QList<DiffFile> files = parseUnifiedDiff(diff);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].deletions, 1);
        QCOMPARE(files[0].additions, 1);
        QCOMPARE(files[0].lines[1].kind, DiffLineKind::deletion);
        QCOMPARE(files[0].lines[2].kind, DiffLineKind::addition);
        QCOMPARE(files[0].lines[3].newLine, 2);
    }

    void pathsLeavingTheRepositoryAreDropped_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("files");
        // The control row: the same hunk under a harmless path gives one file, so the zeros below
        // come from the paths and not from the hunk.
        QTest::newRow("inside") << u"--- a/ok.txt\n+++ b/ok.txt\n"_s << 1;
        // The markers "a/" and "b/" are cut off first, which leaves "../etc/passwd".
        QTest::newRow("dot-dot") << u"--- a/../etc/passwd\n+++ b/../etc/passwd\n"_s << 0;
        QTest::newRow("absolute") << u"--- /etc/passwd\n+++ /etc/passwd\n"_s << 0;
        // The old path is inside the repository; a new path that leaves it is enough to drop the
        // file.
        QTest::newRow("renamed out") << u"diff --git a/x b/x\nrename from x\nrename to ../x\n"_s << 0;
    }
    void pathsLeavingTheRepositoryAreDropped()
    {
        QFETCH(QString, header);
        QCOMPARE(parseUnifiedDiff(header + u"@@ -1 +1 @@\n-a\n+b\n"_s).size(), FETCHED(int, files));
    }

    void confinedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("confined");
        QTest::newRow("plain") << u"src/main.cpp"_s << true;
        // The check works on whole path steps: ".." is refused as a step but allowed inside a name
        // such as "a..b".
        QTest::newRow("dots in names") << u"a..b/.hidden/x..y"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("absolute") << u"/etc/hosts"_s << false;
        QTest::newRow("parent step") << u"src/../../x"_s << false;
        QTest::newRow("only parent") << u".."_s << false;
        // Refused although it would stay inside the folder; the rule accepts plain steps and does
        // not tidy a path up first.
        QTest::newRow("current step") << u"./x"_s << false;
        // Windows treats a backslash as a separator, so this path would climb there even though it
        // has no "/" at all.
        QTest::newRow("backslash") << u"src\\..\\x"_s << false;
        QTest::newRow("drive letter") << u"C:/x"_s << false;
        QTest::newRow("control character") << u"a\nb"_s << false;
    }
    void confinedPaths()
    {
        QFETCH(QString, path);
        QCOMPARE(isConfinedPath(path), FETCHED(bool, confined));
    }

    void numberingOneFilesPatch_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("numbers"); // kind:old:new per line
        QTest::newRow("two hunks")
            << u"@@ -3,2 +3,3 @@ ctx\n a\n+b\n c\n@@ -10 +11 @@\n-d\n+e"_s
            << u"hunk:0:0 context:3:3 addition:0:4 context:4:5 hunk:0:0 deletion:10:0 addition:0:11"_s;
        QTest::newRow("trailing break adds nothing") << u"@@ -1 +1 @@\n-x\n+y\n"_s << u"hunk:0:0 deletion:1:0 addition:0:1"_s;
        QTest::newRow("crlf") << u"@@ -1 +1 @@\r\n-x\r\n+y\r\n"_s << u"hunk:0:0 deletion:1:0 addition:0:1"_s;
        QTest::newRow("note") << u"@@ -1 +1 @@\n-x\n\\ No newline at end of file\n+y"_s
                              << u"hunk:0:0 deletion:1:0 meta:0:0 addition:0:1"_s;
    }
    void numberingOneFilesPatch()
    {
        QFETCH(QString, patch);
        QStringList got;
        for (const NumberedDiffLine &l : numberPatch(patch))
            got.append(diffLineKindName(l.kind) + u':' + QString::number(l.oldLine) + u':' + QString::number(l.newLine));
        QCOMPARE(got.join(u' '), FETCHED(QString, numbers));
    }
};

// Parsing and running git need no window system, so the guiless main with its QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestUnifiedDiff)
#include "tst_unified_diff.moc"

/*
 * Turns diff text into numbered lines, either file by file from whole `git diff` output or from
 * the patch of a single file. Both entry points read line by line and keep a HunkCounter: a hunk
 * header fills it, and hunkLine takes positions from it and counts it down. While the counter
 * still expects lines, text is read as file content; otherwise it may be a header. Headers give a
 * file its paths and status, and files that fail isConfinedPath are removed once the whole text is
 * read.
 */
#include "features/github/domain/unified_diff.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A patch of a file with Windows line ends, saved again with Windows line ends, carries two.
QString withoutCarriageReturn(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u'\r')
        --end;
    return line.left(end);
}

// Git writes paths with unusual characters C-quoted: "a/caf\303\251.txt".
QString unquotePath(const QString &raw)
{
    if (raw.size() < 2 || !raw.startsWith(u'"') || !raw.endsWith(u'"'))
        return raw;
    QByteArray bytes;
    const QByteArray in = raw.mid(1, raw.size() - 2).toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // A backslash that is the last byte has nothing to escape, so it is kept as it stands.
        if (c != '\\' || i + 1 >= in.size()) {
            bytes.append(c);
            continue;
        }
        const char e = in[++i];
        if (e >= '0' && e <= '7' && i + 2 < in.size()) {
            // Octal escapes stand for bytes, not characters, so they are gathered first and
            // decoded as UTF-8 at the end: \303\251 gives the bytes C3 A9, which together are one
            // "é".
            bytes.append(static_cast<char>(in.mid(i, 3).toInt(nullptr, 8)));
            i += 2;
        } else if (e == 'n') {
            bytes.append('\n');
        } else if (e == 't') {
            bytes.append('\t');
        } else {
            bytes.append(e);
        }
    }
    return QString::fromUtf8(bytes);
}

// "--- a/path", "+++ /dev/null": the path without its side prefix, or empty for /dev/null.
QString headerPath(const QString &rest)
{
    QString p = rest;
    // A tab ends the name when git adds a timestamp (plain `diff -u`).
    const qsizetype tab = p.indexOf(u'\t');
    if (tab >= 0)
        p.truncate(tab);
    // Unquoting comes before the prefix test because a quoted name starts with the quote, not with
    // "a/".
    p = unquotePath(p);
    if (p == "/dev/null"_L1)
        return {};
    if (p.startsWith("a/"_L1) || p.startsWith("b/"_L1))
        return p.mid(2);
    return p;
}

// The two paths of "diff --git a/x b/y"; ambiguous when names hold " b/", then the ---/+++ or
// rename lines that follow correct it.
void gitHeaderPaths(const QString &rest, QString &oldPath, QString &newPath)
{
    if (rest.startsWith(u'"')) {
        const qsizetype close = rest.indexOf(u'"', 1);
        oldPath = headerPath(rest.left(close + 1));
        // Skips the closing quote and the space after it.
        newPath = headerPath(rest.mid(close + 2));
        return;
    }
    const qsizetype split = rest.indexOf(" b/"_L1);
    if (split < 0) {
        oldPath = newPath = headerPath(rest);
        return;
    }
    oldPath = headerPath(rest.left(split));
    // For "a/x b/y" the split is at 3, the space; the left part is "a/x", and starting one further
    // leaves "b/y" with its prefix for headerPath to strip.
    newPath = headerPath(rest.mid(split + 1));
}

// The next line number on each side and how many lines the hunk header still promises there. The
// hunk lasts until both sides are used up, so its end is known without looking at the text that
// follows.
struct HunkCounter {
    int oldNext = 0;
    int newNext = 0;
    int oldLeft = 0;
    int newLeft = 0;
    bool inside() const { return oldLeft > 0 || newLeft > 0; }
};

// Fills the counter from a header such as "@@ -10,2 +10,3 @@". When the line does not match, it
// returns false and leaves the counter as it was.
bool startHunk(const QString &line, HunkCounter &h)
{
    static const QRegularExpression re(u"^@@ -(\\d+)(?:,(\\d+))? \\+(\\d+)(?:,(\\d+))? @@"_s);
    const auto m = re.match(line);
    if (!m.hasMatch())
        return false;
    h.oldNext = m.captured(1).toInt();
    // An omitted count means one line, while a written 0 stays 0, as on the old side of a new
    // file.
    h.oldLeft = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    h.newNext = m.captured(3).toInt();
    h.newLeft = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();
    return true;
}

// One line inside a hunk; counts the file's positions.
NumberedDiffLine hunkLine(const QString &line, HunkCounter &h)
{
    // After "@@ -10,2 +10,3 @@", the lines " a", "+b", " c" get old/new positions 10/10, 0/11 and
    // 11/12. The old side then has 2-2=0 lines left and the new side 3-3=0, so the hunk is over.
    NumberedDiffLine out{DiffLineKind::context, line, 0, 0};
    if (line.startsWith(u'\\')) {
        out.kind = DiffLineKind::meta;
    } else if (line.startsWith(u'+')) {
        out.kind = DiffLineKind::addition;
        out.newLine = h.newNext++;
        --h.newLeft;
    } else if (line.startsWith(u'-')) {
        out.kind = DiffLineKind::deletion;
        out.oldLine = h.oldNext++;
        --h.oldLeft;
    } else {
        // Context exists on both sides. A wholly empty line also lands here, so a blank context
        // line that lost its leading space still counts.
        out.oldLine = h.oldNext++;
        out.newLine = h.newNext++;
        --h.oldLeft;
        --h.newLeft;
    }
    return out;
}

} // namespace

bool isConfinedPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\'))
        return false;
    // Rejects "C:/x" and also the drive-relative "C:x", neither of which starts with a slash.
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter())
        return false;
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    // Whole steps are compared, so a name like "a..b" passes while "a/../b" does not.
    const QStringList steps = path.split(u'/');
    for (const QString &step : steps) {
        if (step == ".."_L1 || step == "."_L1)
            return false;
    }
    return true;
}

QList<DiffFile> parseUnifiedDiff(const QString &text)
{
    QList<DiffFile> files;
    const QStringList rawLines = text.split(u'\n');
    DiffFile *file = nullptr;
    HunkCounter hunk;
    // Within a trailing meta note the hunk is over but its "\ No newline" still belongs to it.
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        const QString line = withoutCarriageReturn(rawLines[i]);
        // This test must precede the header tests: a deleted line "-- x" appears in the diff as
        // "--- x" and would otherwise be able to start a new file.
        if (file && hunk.inside()) {
            file->lines.append(hunkLine(line, hunk));
            if (file->lines.last().kind == DiffLineKind::addition)
                ++file->additions;
            else if (file->lines.last().kind == DiffLineKind::deletion)
                ++file->deletions;
            continue;
        }
        if (line.startsWith("diff --git "_L1)) {
            files.append(DiffFile{});
            // Appending can move the list's storage, so the pointer is taken again after each
            // append.
            file = &files.last();
            gitHeaderPaths(line.mid(11), file->oldPath, file->newPath);
            hunk = {};
            continue;
        }
        // Looking ahead for "+++ " keeps a lone "--- " line from being read as a file header.
        if (line.startsWith("--- "_L1) && i + 1 < rawLines.size() && rawLines[i + 1].startsWith("+++ "_L1)) {
            // A plain unified diff has no "diff --git" line: the ---/+++ pair starts the file.
            if (!file || !file->lines.isEmpty()) {
                // A file that already has lines is complete, so the pair opens another. A file
                // just opened by "diff --git" has none yet, and the pair only corrects its paths.
                files.append(DiffFile{});
                file = &files.last();
            }
            const QString oldPath = headerPath(line.mid(4));
            const QString newPath = headerPath(withoutCarriageReturn(rawLines[i + 1]).mid(4));
            // "/dev/null" on one side: the file is new or gone, and has no path on that side.
            file->oldPath = oldPath;
            file->newPath = newPath;
            if (oldPath.isEmpty())
                file->status = u"added"_s;
            if (newPath.isEmpty())
                file->status = u"removed"_s;
            // The "+++ " line has been read along with this one.
            ++i;
            continue;
        }
        if (!file)
            continue;
        if (line.startsWith("@@"_L1)) {
            startHunk(line, hunk);
            // The header is kept as a line even if startHunk could not read it; the lines after it
            // are then handled as being outside a hunk.
            file->lines.append({DiffLineKind::hunk, line, 0, 0});
        } else if (line.startsWith(u'\\')) {
            file->lines.append({DiffLineKind::meta, line, 0, 0});
        } else if (line.startsWith("new file mode"_L1)) {
            file->status = u"added"_s;
        } else if (line.startsWith("deleted file mode"_L1)) {
            file->status = u"removed"_s;
        } else if (line.startsWith("rename from "_L1)) {
            file->status = u"renamed"_s;
            // Rename and copy lines carry no side prefix, so headerPath is not used here: it would
            // cut a real top folder named "a" from "a/x".
            file->oldPath = unquotePath(line.mid(12));
        } else if (line.startsWith("rename to "_L1)) {
            file->status = u"renamed"_s;
            file->newPath = unquotePath(line.mid(10));
        } else if (line.startsWith("copy from "_L1)) {
            file->status = u"copied"_s;
            file->oldPath = unquotePath(line.mid(10));
        } else if (line.startsWith("copy to "_L1)) {
            file->status = u"copied"_s;
            file->newPath = unquotePath(line.mid(8));
        } else if (line.startsWith("Binary files "_L1) || line == "GIT binary patch"_L1) {
            file->binary = true;
        }
    }
    // One bad path is enough to drop a file, but an empty path on one side is normal for an added
    // or removed file. Filtering after the loop lets a dropped file take its own hunk lines with
    // it instead of leaving them to the file before.
    files.removeIf([](const DiffFile &f) {
        return (!f.oldPath.isEmpty() && !isConfinedPath(f.oldPath)) || (!f.newPath.isEmpty() && !isConfinedPath(f.newPath))
            || (f.oldPath.isEmpty() && f.newPath.isEmpty());
    });
    return files;
}

QList<NumberedDiffLine> numberPatch(const QString &patch)
{
    QList<NumberedDiffLine> out;
    if (patch.isEmpty())
        return out;
    QStringList pieces = patch.split(u'\n');
    // Splitting "x\n" gives "x" and an empty piece, and only that last piece is removed; blank
    // lines before it stay.
    if (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    out.reserve(pieces.size());
    HunkCounter hunk;
    for (const QString &raw : pieces) {
        const QString line = withoutCarriageReturn(raw);
        if (line.startsWith("@@"_L1) && !hunk.inside()) {
            startHunk(line, hunk);
            out.append({DiffLineKind::hunk, line, 0, 0});
        } else if (hunk.inside() || line.startsWith(u'\\')) {
            // A backslash note is accepted after the hunk has ended too, since it often follows
            // the last counted line.
            out.append(hunkLine(line, hunk));
        } else {
            // Outside any hunk: keep the line, classified like parsePatch does.
            const DiffLine plain = parsePatch(line).value(0);
            out.append({plain.kind, line, 0, 0});
        }
    }
    return out;
}

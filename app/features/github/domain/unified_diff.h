#pragma once

#include "features/github/domain/github_records.h"

#include <QList>
#include <QString>

// One line of a diff with the positions it has in the old and the new file (0 where it has none:
// an added line has no old position, hunk headers and notes have neither).
struct NumberedDiffLine {
    DiffLineKind kind = DiffLineKind::context;
    QString text;
    int oldLine = 0;
    int newLine = 0;
    bool operator==(const NumberedDiffLine &) const = default;
};

// One file of `git diff` output.
struct DiffFile {
    QString oldPath;
    QString newPath;
    // "added", "removed", "renamed", "copied" or "modified", as GitHub names them.
    QString status = QStringLiteral("modified");
    bool binary = false;
    int additions = 0;
    int deletions = 0;
    QList<NumberedDiffLine> lines;

    QString path() const { return status == u"removed" ? oldPath : newPath; }
};

// Reads the output of `git diff` (or `git format-patch`): file headers, renames and copies, binary
// notes, hunks. Lines keep their marker; a carriage return before the line break is not part of the
// text, so Windows line endings read like Unix ones. Files whose paths leave the repository (an
// absolute path or a ".." step) are dropped.
QList<DiffFile> parseUnifiedDiff(const QString &text);

// Numbers the lines of one file's patch (hunks only, as GitHub gives them per file). A trailing
// line break gives no extra line here, unlike parsePatch: the viewer shows what the file holds.
QList<NumberedDiffLine> numberPatch(const QString &patch);

// A repository-relative path: not empty, not absolute (nor a drive letter), no "." or ".." step,
// no backslash (a Windows separator would hide a ".." step) and no control characters.
bool isConfinedPath(const QString &path);

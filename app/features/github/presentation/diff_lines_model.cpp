/*
 * Presents a list of changed files as flat rows, with a header for each file and body rows under
 * the expanded ones. setFiles parses the patches once, and rebuildOffsets then records where each
 * file starts. locate uses those offsets to turn a row back into a file and line, which data and
 * toggleAtRow rely on. The offsets and row total depend on the expanded flags, so a change to a
 * flag must be followed by rebuildOffsets before the model change is closed.
 */
#include "features/github/presentation/diff_lines_model.h"

#include "features/github/domain/github_rules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

DiffLinesModel::DiffLinesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Replaces everything in one model reset, so files the user opened or closed return to the
// starting state that GithubRules gives for their position.
void DiffLinesModel::setFiles(const QVariantList &files)
{
    beginResetModel();
    m_source = files;
    m_files.clear();
    m_longest = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QVariantMap map = files[i].toMap();
        File f;
        f.filename = map.value(u"filename"_s).toString();
        f.status = map.value(u"status"_s).toString();
        f.additions = map.value(u"additions"_s).toInt();
        f.deletions = map.value(u"deletions"_s).toInt();
        const QString patch = map.value(u"patch"_s).toString();
        // The flag alone is not enough: an empty patch is treated as having none and gets the
        // single note row.
        f.hasPatch = map.value(u"hasPatch"_s).toBool() && !patch.isEmpty();
        if (f.hasPatch)
            f.lines = numberPatch(patch);
        // Closed files are measured too, so the longest line does not change when a file is
        // toggled.
        for (const NumberedDiffLine &l : std::as_const(f.lines))
            m_longest = std::max(m_longest, int(l.text.size()));
        f.expanded = GithubRules::startsExpanded(int(i));
        m_files.append(f);
    }
    rebuildOffsets();
    endResetModel();
    emit filesChanged();
}

// With an open file of 3 lines, a closed file and an open file without a patch, the offsets are 0,
// 4 and 5, and the total is 7 rows.
void DiffLinesModel::rebuildOffsets()
{
    m_offsets.resize(m_files.size());
    int row = 0;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        m_offsets[i] = row;
        row += 1 + (m_files[i].expanded ? bodyRows(m_files[i]) : 0);
    }
    m_rows = row;
}

std::pair<int, int> DiffLinesModel::locate(int row) const
{
    const auto it = std::upper_bound(m_offsets.cbegin(), m_offsets.cend(), row);
    const int file = int(it - m_offsets.cbegin()) - 1;
    return {file, row - m_offsets[file] - 1};
}

int DiffLinesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : m_rows;
}

QVariant DiffLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows)
        return {};
    const auto [fileIndex, line] = locate(index.row());
    const File &f = m_files[fileIndex];
    const bool header = line < 0;
    // Besides choosing the note row, this keeps the line lookup below from indexing an empty list.
    const bool noPatch = !header && !(f.hasPatch && !f.lines.isEmpty());
    switch (role) {
    case RowTypeRole: return header ? u"file"_s : noPatch ? u"nopatch"_s : u"line"_s;
    case FileIndexRole: return fileIndex;
    case FilenameRole: return f.filename;
    case StatusRole: return f.status;
    case AdditionsRole: return f.additions;
    case DeletionsRole: return f.deletions;
    case ExpandedRole: return f.expanded;
    default: break;
    }
    if (header || noPatch) {
        switch (role) {
        case KindRole:
        case TextRole: return QString();
        case OldLineRole:
        case NewLineRole: return 0;
        default: return {};
        }
    }
    const NumberedDiffLine &l = f.lines[line];
    switch (role) {
    case KindRole: return diffLineKindName(l.kind);
    // An empty line is drawn as one blank so it keeps its height.
    case TextRole: return l.text.isEmpty() ? u" "_s : l.text;
    case OldLineRole: return l.oldLine;
    case NewLineRole: return l.newLine;
    default: break;
    }
    return {};
}

QHash<int, QByteArray> DiffLinesModel::roleNames() const
{
    return {{RowTypeRole, "rowType"},   {FileIndexRole, "fileIndex"}, {KindRole, "kind"},
            {TextRole, "lineText"},     {OldLineRole, "oldLine"},     {NewLineRole, "newLine"},
            {FilenameRole, "filename"}, {StatusRole, "status"},       {AdditionsRole, "additions"},
            {DeletionsRole, "deletions"}, {ExpandedRole, "expanded"}};
}

void DiffLinesModel::toggle(int fileIndex)
{
    if (fileIndex < 0 || fileIndex >= m_files.size())
        return;
    File &f = m_files[fileIndex];
    // The body range is worked out before the flag flips. bodyRows is at least 1, so the range
    // given to the begin calls is never empty.
    const int first = m_offsets[fileIndex] + 1;
    const int count = bodyRows(f);
    if (f.expanded) {
        beginRemoveRows({}, first, first + count - 1);
        f.expanded = false;
        // The offsets must change between the begin and end calls, so that rowCount agrees with
        // the announced removal when views read it again.
        rebuildOffsets();
        endRemoveRows();
    } else {
        beginInsertRows({}, first, first + count - 1);
        f.expanded = true;
        rebuildOffsets();
        endInsertRows();
    }
    // The header itself stays in place, as only rows below it came or went, but its expanded value
    // changed and needs its own signal.
    const QModelIndex headerIndex = index(m_offsets[fileIndex]);
    emit dataChanged(headerIndex, headerIndex, {ExpandedRole});
}

// Returns true only when the row was a header and its file was toggled.
bool DiffLinesModel::toggleAtRow(int row)
{
    if (row < 0 || row >= m_rows)
        return false;
    const auto [fileIndex, line] = locate(row);
    if (line >= 0)
        return false;
    toggle(fileIndex);
    return true;
}

bool DiffLinesModel::isExpanded(int fileIndex) const
{
    return fileIndex >= 0 && fileIndex < m_files.size() && m_files[fileIndex].expanded;
}

int DiffLinesModel::headerRow(int fileIndex) const
{
    // Gives -1 when there is no such file.
    return fileIndex >= 0 && fileIndex < m_offsets.size() ? m_offsets[fileIndex] : -1;
}

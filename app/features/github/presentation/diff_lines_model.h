#pragma once

#include "features/github/domain/unified_diff.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QVariantList>

// The changed files of a pull request as one list of rows for one ListView: a header row per file,
// then, while the file is opened, one row per patch line (or one note when there is no patch).
// Opening or closing a file inserts or removes only its own rows, so a long diff scrolls and
// toggles without rebuilding what is on screen.
class DiffLinesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList files READ files WRITE setFiles NOTIFY filesChanged)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY filesChanged)
    // The longest line in characters, so the view can make its content wide enough to scroll to.
    Q_PROPERTY(int longestLine READ longestLine NOTIFY filesChanged)

public:
    enum Role {
        RowTypeRole = Qt::UserRole + 1, // "file", "line" or "nopatch"
        FileIndexRole,
        KindRole,
        TextRole,
        OldLineRole,
        NewLineRole,
        FilenameRole,
        StatusRole,
        AdditionsRole,
        DeletionsRole,
        ExpandedRole,
    };

    explicit DiffLinesModel(QObject *parent = nullptr);

    QVariantList files() const { return m_source; }
    void setFiles(const QVariantList &files);
    int fileCount() const { return int(m_files.size()); }
    int longestLine() const { return m_longest; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void toggle(int fileIndex);
    // Opens or closes the file whose header is at `row`; rows of lines do nothing.
    Q_INVOKABLE bool toggleAtRow(int row);
    Q_INVOKABLE bool isExpanded(int fileIndex) const;
    // The row of a file's header.
    Q_INVOKABLE int headerRow(int fileIndex) const;

signals:
    void filesChanged();

private:
    struct File {
        QString filename;
        QString status;
        int additions = 0;
        int deletions = 0;
        bool hasPatch = false;
        QList<NumberedDiffLine> lines;
        bool expanded = false;
    };
    // Rows a file takes below its header while opened.
    static int bodyRows(const File &f) { return f.hasPatch && !f.lines.isEmpty() ? int(f.lines.size()) : 1; }
    void rebuildOffsets();
    // File and line within it (-1 for the header) of a row.
    std::pair<int, int> locate(int row) const;

    QVariantList m_source;
    QList<File> m_files;
    QList<int> m_offsets; // first row of each file
    int m_rows = 0;
    int m_longest = 0;
};

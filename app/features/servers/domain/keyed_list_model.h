#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QSet>
#include <QString>

// A list model whose rows keep their identity: each row has a text key, and publishing a new list
// turns the difference into removals, moves, insertions and changes of single rows. Views keep
// their delegates (hover, running animations, folded state) for every row whose key survives, where
// a reset would rebuild them all. A subclass keeps its rows in a QList and publishes through
// `publishRows`; `Row` needs `QString key() const` and `operator==`.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    template <typename Row>
    static const Row *rowAt(const QList<Row> &rows, const QModelIndex &index)
    {
        if (!index.isValid() || index.parent().isValid() || index.row() >= rows.size())
            return nullptr;
        return &rows[index.row()];
    }

    // Makes `rows` equal to `next` (a repeated key keeps its first row), announcing each step.
    template <typename Row>
    void publishRows(QList<Row> &rows, const QList<Row> &next)
    {
        QList<Row> wanted;
        QSet<QString> wantedKeys;
        for (const Row &row : next)
            if (!wantedKeys.contains(row.key())) {
                wantedKeys.insert(row.key());
                wanted << row;
            }

        // Rows that went, from the bottom so that earlier indexes stay right; neighbours go together.
        for (qsizetype last = rows.size() - 1; last >= 0;) {
            if (wantedKeys.contains(rows[last].key())) {
                --last;
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !wantedKeys.contains(rows[first - 1].key()))
                --first;
            beginRemoveRows({}, int(first), int(last));
            rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }

        QSet<QString> present;
        for (const Row &row : std::as_const(rows))
            present.insert(row.key());

        for (qsizetype i = 0; i < wanted.size();) {
            const Row &want = wanted[i];
            if (i < rows.size() && rows[i].key() == want.key()) {
                _update(rows, i, want);
                ++i;
                continue;
            }
            if (present.contains(want.key())) {
                qsizetype from = i + 1;
                while (rows[from].key() != want.key())
                    ++from;
                beginMoveRows({}, int(from), int(from), {}, int(i));
                rows.move(from, i);
                endMoveRows();
                _update(rows, i, want);
                ++i;
                continue;
            }
            // New rows that follow each other arrive together.
            qsizetype end = i;
            while (end < wanted.size() && !present.contains(wanted[end].key()))
                ++end;
            beginInsertRows({}, int(i), int(end - 1));
            for (qsizetype k = i; k < end; ++k) {
                rows.insert(k, wanted[k]);
                present.insert(wanted[k].key());
            }
            endInsertRows();
            i = end;
        }
    }

private:
    template <typename Row>
    void _update(QList<Row> &rows, qsizetype i, const Row &want)
    {
        if (rows[i] == want)
            return;
        rows[i] = want;
        const QModelIndex changed = index(int(i));
        emit dataChanged(changed, changed);
    }
};

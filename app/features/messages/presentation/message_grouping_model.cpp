/*
 * Passes a source model through unchanged and adds one computed answer per row: whether it belongs
 * with the row above. setMessages looks up the number of the source's message role, and data and
 * messageAt read whole messages through it. Because an answer depends on two rows, source signals
 * lead to an extra dataChanged for the row below the one touched, while a changed preference
 * refreshes the whole list.
 */
#include "features/messages/presentation/message_grouping_model.h"

#include "features/messages/domain/message_rules.h"
#include "shared/models/message.h"

MessageGroupingModel::MessageGroupingModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

void MessageGroupingModel::setMessages(QAbstractItemModel *messages)
{
    if (messages == sourceModel())
        return;
    // Dropped first, or the old source would go on announcing rows of the new one.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    // The base class connects its own forwarding here. Connecting ours afterwards lets views hear
    // of an insert or removal before the extra dataChanged.
    setSourceModel(messages);
    m_messageRole = messages ? messages->roleNames().key("message", -1) : -1;
    if (messages) {
        // The row after an insert or removal has a new neighbour above it.
        m_connections.append(connect(messages, &QAbstractItemModel::rowsInserted, this,
                                     [this](const QModelIndex &, int, int last) { announceRow(last + 1); }));
        // After rows 3 to 4 are removed, the old row 5 sits at row 3, the first removed index.
        m_connections.append(connect(messages, &QAbstractItemModel::rowsRemoved, this,
                                     [this](const QModelIndex &, int first, int) { announceRow(first); }));
        m_connections.append(connect(messages, &QAbstractItemModel::dataChanged, this,
                                     [this](const QModelIndex &, const QModelIndex &bottomRight) {
                                         announceRow(bottomRight.row() + 1);
                                     }));
    }
    emit messagesChanged();
}

void MessageGroupingModel::setCompactGrouping(bool on)
{
    if (on == m_compact)
        return;
    m_compact = on;
    announceAll();
    emit groupingChanged();
}

void MessageGroupingModel::setWindowMinutes(int minutes)
{
    if (minutes == m_windowMinutes)
        return;
    m_windowMinutes = minutes;
    announceAll();
    emit groupingChanged();
}

QVariant MessageGroupingModel::data(const QModelIndex &index, int role) const
{
    if (role != GroupedRole)
        return QIdentityProxyModel::data(index, role);
    if (!index.isValid() || m_messageRole < 0 || index.row() == 0)
        return false;
    const Message message = QIdentityProxyModel::data(index, m_messageRole).value<Message>();
    const Message previous = QIdentityProxyModel::data(this->index(index.row() - 1, 0), m_messageRole).value<Message>();
    return MessageRules::isGrouped(message, &previous, m_compact, m_windowMinutes);
}

QHash<int, QByteArray> MessageGroupingModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(GroupedRole, "grouped");
    return names;
}

QVariant MessageGroupingModel::messageAt(int row) const
{
    if (row < 0 || row >= rowCount() || m_messageRole < 0)
        return {};
    return QIdentityProxyModel::data(index(row, 0), m_messageRole);
}

void MessageGroupingModel::announceRow(int row)
{
    // Appending to 10 rows asks for row 11 of 11, which does not exist, so nothing is emitted.
    if (row >= 0 && row < rowCount()) {
        const QModelIndex i = index(row, 0);
        emit dataChanged(i, i, {GroupedRole});
    }
}

void MessageGroupingModel::announceAll()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {GroupedRole});
}

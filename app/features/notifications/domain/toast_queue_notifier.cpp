#include "features/notifications/domain/toast_queue_notifier.h"

void ToastQueueNotifier::push(const AppNotification &notification)
{
    if (m_queue.size() >= kLimit) {
        // Everything from the fourth on gives way to the newcomer.
        beginRemoveRows({}, kLimit - 1, int(m_queue.size()) - 1);
        m_queue.resize(kLimit - 1);
        endRemoveRows();
    }
    beginInsertRows({}, int(m_queue.size()), int(m_queue.size()));
    m_queue.append(notification);
    endInsertRows();
    emit countChanged();
}

void ToastQueueNotifier::dismiss(const QString &id)
{
    bool removed = false;
    for (int row = int(m_queue.size()) - 1; row >= 0; --row) {
        if (m_queue.at(row).id != id)
            continue;
        beginRemoveRows({}, row, row);
        m_queue.removeAt(row);
        endRemoveRows();
        removed = true;
    }
    if (removed)
        emit countChanged();
}

int ToastQueueNotifier::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_queue.size());
}

QVariant ToastQueueNotifier::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_queue.size())
        return {};
    const AppNotification &n = m_queue.at(index.row());
    switch (role) {
    case IdRole: return n.id;
    case TypeRole: return n.type;
    case TitleRole: return n.title;
    case BodyRole: return n.body;
    case PayloadRole: return n.payloadMap();
    default: return {};
    }
}

QHash<int, QByteArray> ToastQueueNotifier::roleNames() const
{
    return {{IdRole, "notificationId"}, {TypeRole, "type"}, {TitleRole, "title"}, {BodyRole, "body"},
            {PayloadRole, "payload"}};
}

/*
 * Holds messages parsed from JSON maps and serves them as a flat list model. Setting the list
 * replaces every row inside a model reset, while appending adds one row at the end; both parse
 * with Message::fromJson. Status, error and the reply and edit targets sit beside the rows, and
 * record keeps a log of requested operations.
 */
#include "features/messages/presentation/message_list_preview.h"

#include <QJsonObject>
#include <stdexcept>

MessageListPreview::MessageListPreview(QObject *parent)
    : QAbstractListModel(parent)
{
}

int MessageListPreview::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListPreview::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Message &m = m_rows.at(index.row());
    switch (role) {
    case MessageRole: return QVariant::fromValue(m);
    case MessageIdRole: return m.id;
    // A message without a nonce gives an invalid variant, which QML sees as undefined.
    case NonceRole: return m.nonce ? QVariant(*m.nonce) : QVariant();
    case IsSendingRole: return m.isSending;
    case IsFailedRole: return m.isFailed;
    default: return {};
    }
}

QHash<int, QByteArray> MessageListPreview::roleNames() const
{
    return {{MessageRole, "message"}, {MessageIdRole, "messageId"}, {NonceRole, "nonce"},
            {IsSendingRole, "isSending"}, {IsFailedRole, "isFailed"}};
}

QVariantList MessageListPreview::messagesJson() const
{
    QVariantList list;
    for (const Message &m : m_rows)
        list.append(m.toJson().toVariantMap());
    return list;
}

void MessageListPreview::setMessagesJson(const QVariantList &messages)
{
    // Parsed in full before the reset begins, so views are told to reset only once the new rows
    // are ready.
    QList<Message> rows;
    for (const QVariant &v : messages)
        rows.append(Message::fromJson(QJsonObject::fromVariantMap(v.toMap())));
    beginResetModel();
    m_rows = rows;
    endResetModel();
    emit statusChanged();
}

QVariant MessageListPreview::replyTarget() const
{
    // An unset target is wrapped as nullptr, so QML reads null and not undefined.
    return m_replyTarget ? QVariant::fromValue(*m_replyTarget) : QVariant::fromValue(nullptr);
}

QVariant MessageListPreview::editTarget() const
{
    return m_editTarget ? QVariant::fromValue(*m_editTarget) : QVariant::fromValue(nullptr);
}

void MessageListPreview::appendMessage(const QVariantMap &json)
{
    const Message m = Message::fromJson(QJsonObject::fromVariantMap(json));
    // Insert positions are inclusive: with 3 rows both ends are 3, meaning one new row at index 3.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(m);
    endInsertRows();
}

void MessageListPreview::failLoad(const QString &message)
{
    // Rows already present are kept. The text is wrapped in a real exception because CaughtError
    // is built from an exception pointer.
    m_status = QStringLiteral("error");
    m_error = CaughtError(std::make_exception_ptr(std::runtime_error(message.toStdString())));
    emit statusChanged();
}

void MessageListPreview::setReplyTarget(const QVariant &message)
{
    // A value that does not convert to a Message, such as null, clears the target.
    m_replyTarget = message.canConvert<Message>() ? std::optional<Message>(message.value<Message>()) : std::nullopt;
    emit replyTargetChanged();
}

void MessageListPreview::setEditTarget(const QVariant &message)
{
    m_editTarget = message.canConvert<Message>() ? std::optional<Message>(message.value<Message>()) : std::nullopt;
    emit editTargetChanged();
}

void MessageListPreview::record(const QString &action)
{
    m_actions.append(action);
    emit actionsChanged();
}

/*
 * Stores a message list that QML can fill and drive directly. Rows come in through messages or
 * appendMessage and go out through the roles; the inline operations hand a text to record, which
 * adds it to actions, so a test can compare the log with what the view asked for. The status
 * starts as "data", so a new model looks loaded though empty, and it changes only through failLoad
 * or a write to the property.
 */
#pragma once

#include "core/network/friendly_errors.h"
#include "shared/models/message.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QStringList>

// A fixed channel history with the message store's roles, properties and operations, for previews,
// screenshots and the view's own tests. Operations change nothing but are recorded in `actions`.
class MessageListPreview : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // Message objects as the backend sends them, oldest first.
    Q_PROPERTY(QVariantList messages READ messagesJson WRITE setMessagesJson NOTIFY statusChanged)
    Q_PROPERTY(QString status MEMBER m_status NOTIFY statusChanged)
    Q_PROPERTY(CaughtError error READ error NOTIFY statusChanged)
    Q_PROPERTY(bool hasMore MEMBER m_hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool loadingMore MEMBER m_loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(QStringList typingUsers MEMBER m_typingUsers NOTIFY typingUsersChanged)
    Q_PROPERTY(QVariant replyTarget READ replyTarget NOTIFY replyTargetChanged)
    Q_PROPERTY(QVariant editTarget READ editTarget NOTIFY editTargetChanged)
    Q_PROPERTY(QStringList actions READ actions NOTIFY actionsChanged)

public:
    // Qt::UserRole is 256, so these run from 257 to 261 in this order. QML finds them by the names
    // in roleNames, not by number.
    enum Role { MessageRole = Qt::UserRole + 1, MessageIdRole, NonceRole, IsSendingRole, IsFailedRole };

    explicit MessageListPreview(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList messagesJson() const;
    void setMessagesJson(const QVariantList &messages);
    CaughtError error() const { return m_error; }
    QVariant replyTarget() const;
    QVariant editTarget() const;
    QStringList actions() const { return m_actions; }

    // Adds a newer message at the end, as a live event would.
    Q_INVOKABLE void appendMessage(const QVariantMap &json);
    // Fails the load with the given text, as a refused first page would.
    Q_INVOKABLE void failLoad(const QString &message);

    // Leaves hasMore and loadingMore alone; whoever drives the preview sets them to show a page
    // loading.
    Q_INVOKABLE void loadMore() { record(QStringLiteral("loadMore")); }
    // The content follows the first colon unescaped: "hi: you" is logged as "send:hi: you".
    Q_INVOKABLE void send(const QString &content) { record(QStringLiteral("send:") + content); }
    Q_INVOKABLE void retry(const QString &nonce) { record(QStringLiteral("retry:") + nonce); }
    Q_INVOKABLE void dismiss(const QString &nonce) { record(QStringLiteral("dismiss:") + nonce); }
    // Both parts go to a single arg call, so a "%2" inside the id is not taken as a placeholder.
    // Editing m1 to "hello" logs "edit:m1:hello".
    Q_INVOKABLE void edit(const QString &id, const QString &content) { record(QStringLiteral("edit:%1:%2").arg(id, content)); }
    Q_INVOKABLE void remove(const QString &id) { record(QStringLiteral("remove:") + id); }
    Q_INVOKABLE void toggleReaction(const QString &id, const QString &emoji) { record(QStringLiteral("react:%1:%2").arg(id, emoji)); }
    Q_INVOKABLE void sendTyping() { record(QStringLiteral("typing")); }
    // Logged as "active" or "inactive", without a prefix.
    Q_INVOKABLE void markActive(bool active) { record(active ? QStringLiteral("active") : QStringLiteral("inactive")); }
    Q_INVOKABLE void refresh() { record(QStringLiteral("refresh")); }
    // Unlike the operations above, the two target setters take effect and leave no entry in
    // actions.
    Q_INVOKABLE void setReplyTarget(const QVariant &message);
    Q_INVOKABLE void setEditTarget(const QVariant &message);

signals:
    void statusChanged();
    void hasMoreChanged();
    void loadingMoreChanged();
    void typingUsersChanged();
    void replyTargetChanged();
    void editTargetChanged();
    void actionsChanged();
    void actionFailed(const QString &action, const CaughtError &error);

private:
    // Appends without merging, so two equal calls give two entries.
    void record(const QString &action);

    QList<Message> m_rows;
    QString m_status = QStringLiteral("data");
    CaughtError m_error;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    QStringList m_typingUsers;
    // Empty means no target; the getter turns that into null for QML.
    std::optional<Message> m_replyTarget;
    std::optional<Message> m_editTarget;
    QStringList m_actions;
};

#pragma once

#include <QIdentityProxyModel>
#include <QQmlEngine>

// A channel's messages (oldest first, with a "message" role) plus the role "grouped": whether a row
// continues the group of the row above it. Inserts, removals and changes re-announce the neighbour
// whose answer they may change; a change of the grouping preferences re-announces every row.
class MessageGroupingModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *messages READ sourceModel WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(bool compactGrouping READ compactGrouping WRITE setCompactGrouping NOTIFY groupingChanged)
    Q_PROPERTY(int windowMinutes READ windowMinutes WRITE setWindowMinutes NOTIFY groupingChanged)

public:
    enum Role { GroupedRole = Qt::UserRole + 200 };

    explicit MessageGroupingModel(QObject *parent = nullptr);

    void setMessages(QAbstractItemModel *messages);
    bool compactGrouping() const { return m_compact; }
    void setCompactGrouping(bool on);
    int windowMinutes() const { return m_windowMinutes; }
    void setWindowMinutes(int minutes);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The message of a row, for QML code that needs a neighbour (keyboard focus, paging).
    Q_INVOKABLE QVariant messageAt(int row) const;

signals:
    void messagesChanged();
    void groupingChanged();

private:
    void announceRow(int row);
    void announceAll();

    int m_messageRole = -1;
    bool m_compact = true;
    int m_windowMinutes = 2;
    QList<QMetaObject::Connection> m_connections;
};

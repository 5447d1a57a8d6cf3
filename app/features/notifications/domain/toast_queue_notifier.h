#pragma once

#include "features/notifications/domain/app_notification.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

// The toasts on screen, oldest first. At most four: a new toast while four are shown takes the
// place of the fourth, so the oldest ones stay readable while a burst arrives. A list model so that
// the overlay keeps each toast's item (and its running animation) while others come and go.
class ToastQueueNotifier : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int kLimit = 4;
    enum Role { IdRole = Qt::UserRole + 1, TypeRole, TitleRole, BodyRole, PayloadRole };

    using QAbstractListModel::QAbstractListModel;

    const QList<AppNotification> &value() const { return m_queue; }
    int count() const { return int(m_queue.size()); }

    void push(const AppNotification &notification);
    Q_INVOKABLE void dismiss(const QString &id);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<AppNotification> m_queue;
};

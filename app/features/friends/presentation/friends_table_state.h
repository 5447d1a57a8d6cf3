#pragma once

#include "features/friends/domain/friends_table_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

class FriendsModule;
class UserPresenceNotifier;

// What the friends table shows for its segment and filter, rebuilt whenever a list changes.
class FriendsTableState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString segment READ segment WRITE setSegment NOTIFY changed)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(QVariantMap counts READ counts NOTIFY changed)
    // Rows of the friend view (all or online), the incoming requests above them, and the other views.
    Q_PROPERTY(QVariantList friendRows READ friendRows NOTIFY changed)
    Q_PROPERTY(QVariantList incomingRows READ incomingRows NOTIFY changed)
    Q_PROPERTY(QVariantList sentRows READ sentRows NOTIFY changed)
    Q_PROPERTY(QVariantList blockedRows READ blockedRows NOTIFY changed)
    // "list", "empty" or "error" for the selected segment's view.
    Q_PROPERTY(QString view READ view NOTIFY changed)

public:
    explicit FriendsTableState(QObject *parent = nullptr);

    QString segment() const { return m_segment; }
    void setSegment(const QString &segment);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    QVariantMap counts() const { return m_counts; }
    QVariantList friendRows() const { return m_friendRows; }
    QVariantList incomingRows() const { return m_incomingRows; }
    QVariantList sentRows() const { return m_sentRows; }
    QVariantList blockedRows() const { return m_blockedRows; }
    QString view() const { return m_view; }

    Q_INVOKABLE static QString relativeAge(const QVariant &time);

signals:
    void changed();

private:
    void watch();
    void rebuild();

    QPointer<FriendsModule> m_module;
    QPointer<UserPresenceNotifier> m_presence;
    QString m_segment = QStringLiteral("all");
    QString m_filter;
    QVariantMap m_counts;
    QVariantList m_friendRows;
    QVariantList m_incomingRows;
    QVariantList m_sentRows;
    QVariantList m_blockedRows;
    QString m_view = QStringLiteral("empty");
    QList<QMetaObject::Connection> m_watches;
};

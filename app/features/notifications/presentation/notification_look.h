#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

// How a notification is drawn and where a click on it leads, by its type.
class NotificationLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A Material icon name. Toasts have a chat bubble for direct messages; the feed a bell.
    Q_INVOKABLE static QString iconFor(const QString &type, bool toast = false);
    // The colour role (of AppTheme.colors) that tints the entry.
    Q_INVOKABLE static QString colorRoleFor(const QString &type, bool toast = false);
    // The location a click on a toast opens, or empty for none.
    Q_INVOKABLE static QString routeFor(const QString &type, const QVariantMap &payload);
    // The count on a badge: "99+" from 100 on.
    Q_INVOKABLE static QString badgeLabel(int count);
};

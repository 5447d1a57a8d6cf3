#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// The identity helpers for views: avatar colours, initials and short ids.
class Identity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static Identity *create(QQmlEngine *, QJSEngine *) { return new Identity; }

    Q_INVOKABLE QColor color(const QString &id) const;
    Q_INVOKABLE QString initials(const QString &name) const;
    Q_INVOKABLE QString shortId(const QString &id) const;
};

#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

// What a select's trigger shows for its options, current value and placeholder.
struct SelectFace {
    Q_GADGET
    QML_VALUE_TYPE(selectFace)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool muted MEMBER muted)
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    int index = -1;       // the option holding the current value, -1 for none
    QString text;         // that option's label, else the placeholder
    bool muted = true;    // drawn in the muted colour: nothing chosen, or the select is disabled
    bool enabled = false; // a select without options cannot be opened
    bool operator==(const SelectFace &) const = default;
};

// Whether two option values are the same value: numbers compare by value whatever their width
// (QML hands over 1 as int or double), anything else only with its own type, so "1" is not 1.
bool selectValuesEqual(const QVariant &a, const QVariant &b);

// `options` holds maps with "value" and "label" (a SelectOption each).
SelectFace selectFace(const QVariantList &options, const QVariant &value, const QString &placeholder);

class DesktopSelectRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE SelectFace face(const QVariantList &options, const QVariant &value, const QString &placeholder) const
    {
        return selectFace(options, value, placeholder);
    }
    Q_INVOKABLE bool sameValue(const QVariant &a, const QVariant &b) const { return selectValuesEqual(a, b); }
};

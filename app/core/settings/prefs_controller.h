#pragma once

#include "core/settings/pref.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <exception>
#include <functional>

class KeyValueStore;

// The in-memory mirror of the preference store through which screens read, watch and change the
// general preferences. The mirror is replaced whole on every change, so a reader never sees a
// half-changed map, and each change is announced with its key so that a watcher of one key is not
// disturbed by another.
class PrefsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PrefsController(KeyValueStore &store, QObject *parent = nullptr);
    static PrefsController *create(QQmlEngine *, QJSEngine *);

    void load();
    // The mirrored value when it has the preference's kind, else the default. Does not watch.
    QVariant get(const Pref &pref) const;
    // Throws std::invalid_argument for a value of an unsupported kind, or a number that is not whole
    // for an integer preference (nothing is written), and the store's error when the write fails
    // (the mirror is then left as it was). A whole double for an integer preference is stored as
    // the integer: QML hands every number over as a double.
    void set(const Pref &pref, const QVariant &value);
    void reset(const Pref &pref);
    // True when a value of the preference's kind is stored that differs from the default. Lists
    // count as modified whenever one is stored.
    bool isModified(const Pref &pref) const;

    // Calls `onChange` with the new value whenever the value `get(pref)` gives changes; changes of
    // other keys, and writes that leave the value as it was, do not call it.
    QMetaObject::Connection watch(const Pref &pref, QObject *context, std::function<void(const QVariant &)> onChange);

    const QHash<QString, QVariant> &values() const { return m_values; }

    // For QML: the general preferences by key (see settings_model). Nothing is thrown into the
    // screen: a refused value is logged, a failed write is logged and shown as an error toast.
    Q_INVOKABLE void setPref(const QString &key, const QVariant &value);
    Q_INVOKABLE void resetPref(const QString &key);
    Q_INVOKABLE void resetAll();

signals:
    void prefChanged(const QString &key);
    void loaded();

private:
    void publish(QHash<QString, QVariant> next, const QString &key);

    KeyValueStore &m_store;
    QHash<QString, QVariant> m_values;
};

// A QML view of one general preference: `value` and `modified` change only when this key does.
class PrefValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    Q_PROPERTY(QVariant defaultValue READ defaultValue NOTIFY keyChanged)
    Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)

public:
    explicit PrefValue(QObject *parent = nullptr);

    QString key() const { return m_pref.key; }
    void setKey(const QString &key);
    QVariant value() const { return m_value; }
    QVariant defaultValue() const { return m_pref.defaultValue; }
    bool modified() const { return m_modified; }

    Q_INVOKABLE void set(const QVariant &value);
    Q_INVOKABLE void reset();

signals:
    void keyChanged();
    void valueChanged();
    void modifiedChanged();

private:
    void refresh();

    Pref m_pref;
    QVariant m_value;
    bool m_modified = false;
    QMetaObject::Connection m_watch;
};

// Logs a preference write that failed and tells the user with an error toast; for the setters that
// screens call, which must not throw into QML.
void reportPrefWriteFailure(const QString &key, const std::exception &error);

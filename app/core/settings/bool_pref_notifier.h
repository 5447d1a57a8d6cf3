#pragma once

#include <QObject>
#include <QQmlEngine>

class KeyValueStore;

// A yes/no preference with a holder of its own: read straight from the store when the holder is
// made, written to the store and then published by `set`.
class BoolPrefNotifier : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)

public:
    BoolPrefNotifier(KeyValueStore &store, QString key, bool defaultValue, QObject *parent = nullptr);

    bool value() const { return m_value; }
    QString key() const { return m_key; }
    // A failed write leaves the value unchanged and is reported with an error toast.
    Q_INVOKABLE void set(bool value);

signals:
    void valueChanged();

private:
    KeyValueStore &m_store;
    QString m_key;
    bool m_value;
};

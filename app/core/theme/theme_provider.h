#pragma once

#include <QObject>
#include <QQmlEngine>

class KeyValueStore;

// "theme_mode": "light", "dark" or "system". Anything else stored reads as "dark".
class ThemeModeNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)

public:
    explicit ThemeModeNotifier(KeyValueStore &store, QObject *parent = nullptr);

    QString mode() const { return m_mode; }
    // Throws std::invalid_argument for a mode other than the three names.
    Q_INVOKABLE void setThemeMode(const QString &mode);

    static bool isValidMode(const QString &mode);

signals:
    void modeChanged();

private:
    KeyValueStore &m_store;
    QString m_mode;
};

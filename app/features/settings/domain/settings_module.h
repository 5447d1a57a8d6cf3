#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <memory>

class AppContainer;
class KeyValueStore;

// A value of the preference store owned by a feature that may not be built yet (voice devices,
// screen share). The settings row shows and stores it under the feature's own key and with its
// default, so nothing changes for the user when the feature arrives.
class StoredSetting : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)

public:
    StoredSetting(KeyValueStore &store, QString key, QVariant defaultValue, double minimum = 0, double maximum = 0,
                  QObject *parent = nullptr);

    QVariant value() const { return m_value; }
    QString key() const { return m_key; }
    // Converted to the default's kind (and clamped, for numbers with a range), then stored.
    Q_INVOKABLE void set(const QVariant &value);

signals:
    void valueChanged();

private:
    QVariant normalised(const QVariant &value) const;

    KeyValueStore &m_store;
    QString m_key;
    QVariant m_default;
    double m_minimum;
    double m_maximum;
    QVariant m_value;
};

// The settings feature for QML: the values the settings rows edit that have no holder elsewhere,
// and the actions of the settings screen.
class SettingsModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(StoredSetting *noiseSuppression READ noiseSuppression CONSTANT)
    Q_PROPERTY(StoredSetting *echoCancellation READ echoCancellation CONSTANT)
    Q_PROPERTY(StoredSetting *autoGain READ autoGain CONSTANT)
    Q_PROPERTY(StoredSetting *shareBrightness READ shareBrightness CONSTANT)
    Q_PROPERTY(StoredSetting *shareResolution READ shareResolution CONSTANT)
    Q_PROPERTY(StoredSetting *shareFps READ shareFps CONSTANT)

public:
    explicit SettingsModule(AppContainer &container, QObject *parent = nullptr);
    ~SettingsModule() override;
    static SettingsModule *create(QQmlEngine *, QJSEngine *);

    static QString version();
    StoredSetting *noiseSuppression() { return m_noiseSuppression.get(); }
    StoredSetting *echoCancellation() { return m_echoCancellation.get(); }
    StoredSetting *autoGain() { return m_autoGain.get(); }
    StoredSetting *shareBrightness() { return m_shareBrightness.get(); }
    StoredSetting *shareResolution() { return m_shareResolution.get(); }
    StoredSetting *shareFps() { return m_shareFps.get(); }

    // The value behind a row bound to a store key, by that key.
    Q_INVOKABLE StoredSetting *stored(const QString &key) const;
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void closeSettings();
    // The registry's preferences, one after the other in registry order; the dedicated ones, the
    // voice settings and the window size stay as they are.
    Q_INVOKABLE void resetAllSettings();
    // Adds or removes a server from "notifications.muted_servers", kept in ascending order.
    Q_INVOKABLE void setServerMuted(const QString &serverId, bool muted);
    Q_INVOKABLE void setIntPref(const QString &key, int value);
    Q_INVOKABLE void copyText(const QString &text);
    Q_INVOKABLE void logout();

    Q_INVOKABLE static QString brightnessDescription(double brightness);
    Q_INVOKABLE static QString shareQualityDescription(const QString &resolution, int fps);
    Q_INVOKABLE static int shareMaxBitrateKbps(const QString &resolution, int fps);

private:
    AppContainer &m_container;
    std::unique_ptr<StoredSetting> m_noiseSuppression;
    std::unique_ptr<StoredSetting> m_echoCancellation;
    std::unique_ptr<StoredSetting> m_autoGain;
    std::unique_ptr<StoredSetting> m_shareBrightness;
    std::unique_ptr<StoredSetting> m_shareResolution;
    std::unique_ptr<StoredSetting> m_shareFps;
};

#pragma once

#include "features/voice/domain/screen_share_quality.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <optional>

class KeyValueStore;

enum class AudioProcessing { noiseSuppression, echoCancellation, autoGain };

// The voice choices kept between runs: devices, the processing switches and the screen-share
// quality and brightness. Read once from the preference store, written back on every change.
class VoiceAudioSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by VoiceModule")
    // Empty: the system's default device.
    Q_PROPERTY(QString inputDeviceId READ inputDeviceIdText NOTIFY inputDeviceChanged)
    Q_PROPERTY(QString outputDeviceId READ outputDeviceIdText NOTIFY outputDeviceChanged)
    Q_PROPERTY(bool noiseSuppression READ noiseSuppression NOTIFY processingChanged)
    Q_PROPERTY(bool echoCancellation READ echoCancellation NOTIFY processingChanged)
    Q_PROPERTY(bool autoGain READ autoGain NOTIFY processingChanged)
    Q_PROPERTY(double screenShareBrightness READ screenShareBrightness NOTIFY brightnessChanged)
    Q_PROPERTY(QString qualityResolution READ qualityResolutionName NOTIFY qualityChanged)
    Q_PROPERTY(int qualityFps READ qualityFps NOTIFY qualityChanged)
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY qualityChanged)
    // Bumped on every change, for views that read values by key.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    static inline const QString inputKey = QStringLiteral("audio_input_device_id");
    static inline const QString outputKey = QStringLiteral("audio_output_device_id");
    static inline const QString brightnessKey = QStringLiteral("screen_share_brightness");
    static inline const QString resolutionKey = QStringLiteral("screen_share_resolution");
    static inline const QString fpsKey = QStringLiteral("screen_share_fps");
    static QString keyOf(AudioProcessing step);

    explicit VoiceAudioSettings(KeyValueStore &store, QObject *parent = nullptr);

    // Reads every value from the store (done once by the constructor; again only for tests).
    void load();
    // One value to the store, keeping its kind; an absent device id is written as empty text.
    void saveAudioSetting(const QString &key, const QVariant &value);

    std::optional<QString> inputDeviceId() const { return m_input; }
    std::optional<QString> outputDeviceId() const { return m_output; }
    QString inputDeviceIdText() const { return m_input.value_or(QString()); }
    QString outputDeviceIdText() const { return m_output.value_or(QString()); }
    bool processing(AudioProcessing step) const;
    bool noiseSuppression() const { return m_noise; }
    bool echoCancellation() const { return m_echo; }
    bool autoGain() const { return m_gain; }
    double screenShareBrightness() const { return m_brightness; }
    ScreenShareQuality screenShareQuality() const { return m_quality; }
    QString qualityResolutionName() const { return resolutionName(m_quality.resolution); }
    int qualityFps() const { return m_quality.fps(); }
    QString qualityLabel() const { return m_quality.label(); }

    int revision() const { return m_revision; }
    // The settings screen's rows read these values by their stored key; invalid for other keys.
    Q_INVOKABLE QVariant storedValue(const QString &key) const;

    // The setters store at once; they do not touch a running session (the session does that).
    void setInputDevice(const std::optional<QString> &id);
    void setOutputDevice(const std::optional<QString> &id);
    void setProcessing(AudioProcessing step, bool enabled);
    Q_INVOKABLE void setScreenShareBrightness(double value);
    void setScreenShareQuality(const ScreenShareQuality &quality);
    // From the settings control: only the named component changes; unknown values change nothing.
    Q_INVOKABLE void setQualityResolution(const QString &name);
    Q_INVOKABLE void setQualityFps(int fps);

signals:
    void inputDeviceChanged();
    void outputDeviceChanged();
    void processingChanged();
    void brightnessChanged();
    void qualityChanged();
    void revisionChanged();

private:
    KeyValueStore &m_store;
    std::optional<QString> m_input;
    std::optional<QString> m_output;
    bool m_noise = true;
    bool m_echo = true;
    bool m_gain = true;
    double m_brightness = 1.0;
    ScreenShareQuality m_quality;
    int m_revision = 0;
};

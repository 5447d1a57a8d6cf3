#pragma once

#include "core/platform/event_channel.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>

class QAudioSource;
class QIODevice;

// The host's microphone level stream ("korva/mic_level"): while someone listens, the default
// input is open and every captured buffer of 1024 frames becomes one level, RMS × 4 clamped to 1.
class MicLevelPlugin final : public QObject, public EventStreamHandler {
    Q_OBJECT

public:
    static constexpr int kFramesPerBuffer = 1024;

    explicit MicLevelPlugin(QObject *parent = nullptr);
    ~MicLevelPlugin() override;

    void onListen(EventSink *sink) override;
    void onCancel() override;

private:
    void startEngine();
    void stopEngine();
    void readCaptured();

    EventSink *m_sink = nullptr;
    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_device;
    QByteArray m_pending;
    int m_channels = 1;
};

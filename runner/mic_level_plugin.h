#pragma once

#include "core/platform/event_channel.h"

#include <QObject>
#include <memory>

class MicLevelSource;

// The host's microphone level stream ("korva/mic_level"): while someone listens, the default
// input is open (through the audio plug-in) and every captured buffer of 1024 frames becomes one
// level, RMS × 4 clamped to 1.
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

    EventSink *m_sink = nullptr;
    std::unique_ptr<MicLevelSource> m_source;
};

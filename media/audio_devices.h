#pragma once

// Where sound comes from and goes to. Real devices are the system's (PulseAudio or PipeWire
// through GStreamer's device monitor). Machines without a sound card (tests, CI) use test devices
// instead, chosen by OSTREL_AUDIO_TEST=1 and never by default: an input playing a tone (or
// silence) and an output that measures what arrives.

#include "features/voice/media/media_room.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

typedef struct _GstElement GstElement;

namespace media {

// True when the process runs on test devices (OSTREL_AUDIO_TEST=1).
bool audioTestMode();
// The tone the default test input plays (OSTREL_AUDIO_TEST_TONE in Hz); 0 is silence.
double defaultTestTone();

// Test device ids: "test:tone:<Hz>", "test:silence", "test:click" (inputs) and "test:meter" (output).
QString testToneDevice(double hertz);
inline const QString kTestSilenceDevice = QStringLiteral("test:silence");
// Short clicks, one every kTestClickInterval: what a delay measurement listens for.
inline const QString kTestClickDevice = QStringLiteral("test:click");
constexpr qint64 kTestClickIntervalNs = 500'000'000;

// When the clicks of every click input of the process started, in nanoseconds of the monotonic
// clock (the clock of GStreamer's pipelines and of std::chrono::steady_clock), oldest first.
std::vector<qint64> testClicksSent();
inline const QString kTestMeterDevice = QStringLiteral("test:meter");

// The devices of the machine, or the test devices in test mode.
QList<MediaDeviceInfo> listAudioDevices();

// A source element for the input device (empty: the default one). Null with `error` set when the
// device cannot be opened. The element is floating.
GstElement *makeAudioSource(const QString &deviceId, QString *error);

// What a test output measured lately: loudness as the root mean square of the last tenth of a
// second (0..1 of full scale) and its dominant frequency in Hz (0 when silent).
class OutputMeter {
public:
    void feed(const float *samples, int count, int rate);
    double level() const { return m_level.load(); }
    double frequency() const { return m_frequency.load(); }
    quint64 windows() const { return m_windows.load(); }
    // When sounds after a quiet spell began to play, in nanoseconds of the monotonic clock.
    std::vector<qint64> onsets() const;

private:
    mutable std::mutex m_onsetsLock;
    std::vector<qint64> m_onsets;
    int m_quietRun = 0;
    std::atomic<double> m_level{0};
    std::atomic<double> m_frequency{0};
    std::atomic<quint64> m_windows{0};
    double m_sumSquares = 0;
    int m_crossings = 0;
    int m_count = 0;
    float m_previous = 0;
};

// A sink element for the output device (empty: the default one; the test meter feeds `meter`).
GstElement *makeAudioSink(const QString &deviceId, OutputMeter *meter, QString *error);

} // namespace media

/*
 * Opens the chosen microphone and relays its level until stopped. run() first ends the previous
 * test, then waits for the engine to open the input, and only then subscribes to the level channel
 * and reports testing. stop() undoes this in reverse and can be called at any time, even while the
 * input is still opening. A generation counter shared by both tells a resumed run() whether it is
 * still wanted.
 */
#include "features/voice/domain/microphone_test.h"

#include "core/platform/event_channel.h"
#include "core/platform/platform_services.h"
#include "features/voice/domain/voice_module.h"
#include "features/voice/media/media_room.h"

#include <QDebug>
#include <algorithm>

using namespace Qt::StringLiterals;

MicrophoneTest::MicrophoneTest(QObject *parent)
    : QObject(parent)
{
}

MicrophoneTest::~MicrophoneTest() { stop(); }

void MicrophoneTest::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    emit levelChanged();
}

void MicrophoneTest::start(const QString &deviceId) { run(deviceId); }

// deviceId is taken by value so that the coroutine owns its copy across the wait; a reference
// could outlive the caller's string.
QCoro::Task<> MicrophoneTest::run(QString deviceId)
{
    stop();
    QPointer<MicrophoneTest> guard(this);
    const quint64 generation = ++m_generation;
    VoiceModule *module = VoiceModule::instance();
    QString error;
    std::unique_ptr<media::MicrophoneStream> stream;
    try {
        media::MediaEngine *engine = module ? module->engine(&error) : nullptr;
        if (!engine)
            throw std::runtime_error(error.isEmpty() ? "the media engine is not installed" : error.toStdString());
        media::AudioCaptureOptions capture;
        const VoiceAudioSettings *settings = module->settings();
        capture.echoCancellation = settings->echoCancellation();
        capture.noiseSuppression = settings->noiseSuppression();
        capture.autoGainControl = settings->autoGain();
        if (!deviceId.isEmpty() && deviceId != u"default"_s)
            capture.deviceId = deviceId;
        stream = co_await engine->openMicrophone(capture);
        // An empty error is the success mark tested below, so text the engine lookup may have left
        // is cleared.
        error.clear();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The object was destroyed, or stop() or a newer run() came during the wait. The stream was
    // never handed to m_stream, so it has to be stopped here.
    if (!guard || generation != m_generation) {
        if (stream)
            stream->stop();
        co_return;
    }
    if (!error.isEmpty()) {
        qWarning().noquote() << u"[MicTest] FAILED: "_s + error;
        emit failed(u"Could not open the microphone: "_s + error);
        co_return;
    }
    m_stream = std::move(stream);
    // Without a channel the test still runs, with the level staying at 0.
    if (EventChannel *channel = PlatformServices::instance().eventChannel(channelName)) {
        m_cancelLevels = channel->listen(
            [this](const QVariant &event) { setLevel(std::clamp(event.toDouble(), 0.0, 1.0)); },
            [](const QString &code, const QString &message) {
                qWarning().noquote() << u"[MicTest] level channel error: "_s + code + u": "_s + message;
            });
    }
    m_testing = true;
    emit testingChanged();
}

void MicrophoneTest::stop()
{
    // Makes a run() still waiting for its microphone give up when it resumes.
    ++m_generation;
    if (m_cancelLevels) {
        // The member is emptied before the call, so a stop() reached from within the cancel would
        // not cancel twice.
        auto cancel = std::move(m_cancelLevels);
        m_cancelLevels = nullptr;
        cancel();
    }
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    if (m_testing) {
        m_testing = false;
        emit testingChanged();
    }
    setLevel(0);
}

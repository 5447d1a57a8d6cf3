/*
 * Streams microphone levels to one listener at a time. Listening stores the sink and opens a level
 * source through the audio plug-in; the source's signals then feed the sink until cancelling
 * destroys the source. Failures reach the listener as error events on the same sink.
 */
#include "mic_level_plugin.h"

#include "core/platform/audio_plugin.h"

#include <QMetaObject>
#include <QPointer>

using namespace Qt::StringLiterals;

MicLevelPlugin::MicLevelPlugin(QObject *parent)
    : QObject(parent)
{
}

MicLevelPlugin::~MicLevelPlugin() { stopEngine(); }

void MicLevelPlugin::onListen(EventSink *sink)
{
    m_sink = sink;
    startEngine();
}

void MicLevelPlugin::onCancel()
{
    stopEngine();
    // Cleared after the source is gone, so a level still queued finds no sink and is dropped.
    m_sink = nullptr;
}

void MicLevelPlugin::startEngine()
{
    // A repeated listen replaces the running source instead of adding a second one.
    stopEngine();
    QString failure;
    AudioPlugin *audio = loadAudioPlugin(&failure);
    if (!audio) {
        if (m_sink)
            m_sink->error(u"ENGINE_START_FAILED"_s, u"The audio input is unavailable: %1."_s.arg(failure));
        return;
    }
    m_source = audio->openMicLevels(kFramesPerBuffer);
    // Connecting after the open still catches a failed start, because the Qt source queues that
    // report for a later turn.
    connect(m_source.get(), &MicLevelSource::failed, this, [this](const QString &message) {
        if (m_sink)
            m_sink->error(u"ENGINE_START_FAILED"_s, message);
    });
    connect(m_source.get(), &MicLevelSource::levelMeasured, this, [this](double level) {
        // Delivered on a later turn, like every event of a channel; dropped once nobody listens.
        QPointer<MicLevelPlugin> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, level] {
                if (self && self->m_sink)
                    self->m_sink->success(level);
            },
            Qt::QueuedConnection);
    });
}

void MicLevelPlugin::stopEngine() { m_source.reset(); }

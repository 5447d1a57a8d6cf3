#include "mic_level_plugin.h"

#include "features/voice/domain/voice_rules.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QMetaObject>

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
    m_sink = nullptr;
}

void MicLevelPlugin::startEngine()
{
    stopEngine();
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    QAudioFormat format = input.preferredFormat();
    // Float samples are what the level is defined on; the audio server converts for us.
    format.setSampleFormat(QAudioFormat::Float);
    if (format.channelCount() <= 0)
        format.setChannelCount(1);
    if (format.sampleRate() <= 0)
        format.setSampleRate(48000);
    QString failure;
    if (input.isNull())
        failure = u"No audio input device is available."_s;
    else if (!input.isFormatSupported(format))
        failure = u"The audio input cannot deliver float samples."_s;
    if (failure.isEmpty()) {
        m_source = std::make_unique<QAudioSource>(input, format);
        m_source->setBufferSize(kFramesPerBuffer * format.bytesPerFrame());
        m_channels = format.channelCount();
        m_device = m_source->start();
        if (!m_device) {
            failure = u"The audio input could not be started (error %1)."_s.arg(int(m_source->error()));
            m_source.reset();
        }
    }
    if (!failure.isEmpty()) {
        if (m_sink)
            m_sink->error(u"ENGINE_START_FAILED"_s, failure);
        return;
    }
    connect(m_device, &QIODevice::readyRead, this, &MicLevelPlugin::readCaptured);
}

void MicLevelPlugin::stopEngine()
{
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    m_device = nullptr;
    m_pending.clear();
}

void MicLevelPlugin::readCaptured()
{
    if (!m_device)
        return;
    m_pending += m_device->readAll();
    const qsizetype bufferBytes = qsizetype(kFramesPerBuffer) * m_channels * qsizetype(sizeof(float));
    while (m_pending.size() >= bufferBytes) {
        const auto *samples = reinterpret_cast<const float *>(m_pending.constData());
        const double level = voice_rules::micBufferLevel(samples, kFramesPerBuffer, m_channels);
        m_pending.remove(0, bufferBytes);
        // Delivered on a later turn, like every event of a channel; dropped once nobody listens.
        QPointer<MicLevelPlugin> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, level] {
                if (self && self->m_sink)
                    self->m_sink->success(level);
            },
            Qt::QueuedConnection);
    }
}

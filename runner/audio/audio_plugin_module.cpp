// The audio plug-in: sound cues through QSoundEffect and the microphone level through QAudioSource.
// Only this library links Qt Multimedia (and, through it, the sound system and its codecs).
#include "core/platform/audio_plugin.h"
#include "core/platform/notification_sound_service.h"
#include "features/voice/domain/voice_rules.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPointer>
#include <QSoundEffect>

using namespace Qt::StringLiterals;

namespace {

// The effect is made on the first play, so a player that never sounds never opens an output.
class SoundEffectPlayer final : public SoundPlayer {
public:
    void stop() override
    {
        if (m_effect)
            m_effect->stop();
    }
    void play(const QUrl &source) override
    {
        if (!m_effect)
            m_effect = std::make_unique<QSoundEffect>();
        if (m_effect->source() != source)
            m_effect->setSource(source);
        m_effect->play();
    }

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

// The default input, opened for float samples; each full buffer becomes RMS × 4 clamped to 1.
class QtMicLevelSource final : public MicLevelSource {
public:
    explicit QtMicLevelSource(int framesPerBuffer)
        : m_framesPerBuffer(framesPerBuffer)
    {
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
            m_source->setBufferSize(m_framesPerBuffer * format.bytesPerFrame());
            m_channels = format.channelCount();
            m_device = m_source->start();
            if (!m_device) {
                failure = u"The audio input could not be started (error %1)."_s.arg(int(m_source->error()));
                m_source.reset();
            }
        }
        if (!failure.isEmpty()) {
            // Reported on a later turn: whoever opened us has not connected yet.
            QMetaObject::invokeMethod(this, [this, failure] { emit failed(failure); }, Qt::QueuedConnection);
            return;
        }
        connect(m_device, &QIODevice::readyRead, this, &QtMicLevelSource::readCaptured);
    }

    ~QtMicLevelSource() override
    {
        if (m_device)
            disconnect(m_device, nullptr, this, nullptr);
        if (m_source)
            m_source->stop();
    }

private:
    void readCaptured()
    {
        if (!m_device)
            return;
        m_pending += m_device->readAll();
        const qsizetype bufferBytes = qsizetype(m_framesPerBuffer) * m_channels * qsizetype(sizeof(float));
        while (m_pending.size() >= bufferBytes) {
            const auto *samples = reinterpret_cast<const float *>(m_pending.constData());
            const double level = voice_rules::micBufferLevel(samples, m_framesPerBuffer, m_channels);
            m_pending.remove(0, bufferBytes);
            emit levelMeasured(level);
        }
    }

    int m_framesPerBuffer;
    int m_channels = 1;
    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_device;
    QByteArray m_pending;
};

class QtAudioPlugin final : public QObject, public AudioPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID AudioPlugin_iid)
    Q_INTERFACES(AudioPlugin)

public:
    std::unique_ptr<SoundPlayer> makeSoundPlayer() override { return std::make_unique<SoundEffectPlayer>(); }
    std::unique_ptr<MicLevelSource> openMicLevels(int framesPerBuffer) override
    {
        return std::make_unique<QtMicLevelSource>(framesPerBuffer);
    }
};

} // namespace

#include "audio_plugin_module.moc"

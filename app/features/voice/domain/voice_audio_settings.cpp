/*
 * Holds the audio device, processing and screen-share choices in memory and mirrors them to a
 * key-value store. load() fills the fields at construction and replaces absent or wrongly typed
 * values with defaults. A setter then updates its field, writes through saveAudioSetting() and
 * emits a change signal, in that order, so a slot already reads the new value. The five change
 * signals also feed one revision counter, which tells readers of storedValue() that something
 * changed.
 */
#include "features/voice/domain/voice_audio_settings.h"

#include "core/platform/key_value_store.h"
#include "features/voice/domain/voice_rules.h"

using namespace Qt::StringLiterals;

// These texts are the keys of the saved values: change one and load() misses what earlier runs
// stored and falls back to true.
QString VoiceAudioSettings::keyOf(AudioProcessing step)
{
    switch (step) {
    case AudioProcessing::noiseSuppression: return u"noise_suppression"_s;
    case AudioProcessing::echoCancellation: return u"echo_cancellation"_s;
    case AudioProcessing::autoGain: return u"auto_gain_control"_s;
    }
    return {};
}

VoiceAudioSettings::VoiceAudioSettings(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Connected before load() so that its five signals are counted: a new object starts at
    // revision 5. The member pointers fit in one list because the signals share a signature.
    for (auto changed : {&VoiceAudioSettings::inputDeviceChanged, &VoiceAudioSettings::outputDeviceChanged,
                         &VoiceAudioSettings::processingChanged, &VoiceAudioSettings::brightnessChanged,
                         &VoiceAudioSettings::qualityChanged}) {
        connect(this, changed, this, [this] {
            ++m_revision;
            emit revisionChanged();
        });
    }
    load();
}

QVariant VoiceAudioSettings::storedValue(const QString &key) const
{
    if (key == keyOf(AudioProcessing::noiseSuppression))
        return m_noise;
    if (key == keyOf(AudioProcessing::echoCancellation))
        return m_echo;
    if (key == keyOf(AudioProcessing::autoGain))
        return m_gain;
    if (key == brightnessKey)
        return m_brightness;
    if (key == resolutionKey)
        return resolutionName(m_quality.resolution);
    if (key == fpsKey)
        return m_quality.fps();
    if (key == inputKey)
        return inputDeviceIdText();
    if (key == outputKey)
        return outputDeviceIdText();
    return {};
}

void VoiceAudioSettings::load()
{
    // Empty text counts as absent, since that is what saveAudioSetting() writes when a device
    // choice is cleared.
    const auto text = [this](const QString &key) -> std::optional<QString> {
        const auto value = m_store.value(key);
        if (!value || KeyValueStore::kindOf(*value) != KeyValueStore::Kind::Text || value->toString().isEmpty())
            return std::nullopt;
        return value->toString();
    };
    // Only a stored Bool false switches a step off; a missing value or one of another kind gives
    // true.
    const auto flag = [this](const QString &key) {
        const auto value = m_store.value(key);
        return value && KeyValueStore::kindOf(*value) == KeyValueStore::Kind::Bool ? value->toBool() : true;
    };
    m_input = text(inputKey);
    m_output = text(outputKey);
    m_noise = flag(keyOf(AudioProcessing::noiseSuppression));
    m_echo = flag(keyOf(AudioProcessing::echoCancellation));
    m_gain = flag(keyOf(AudioProcessing::autoGain));
    const auto brightness = m_store.value(brightnessKey);
    // A missing entry gives an empty kind, which equals neither Double nor Int, so the empty
    // optional is not dereferenced below. An Int is taken too: a stored 1 reads as 1.0 before
    // clamping.
    const auto brightnessKind = brightness ? KeyValueStore::kindOf(*brightness) : std::nullopt;
    m_brightness = brightnessKind == KeyValueStore::Kind::Double || brightnessKind == KeyValueStore::Kind::Int
                       ? voice_rules::clampBrightness(brightness->toDouble())
                       : 1.0;
    const auto fps = m_store.value(fpsKey);
    const bool fpsIsNumber = fps && KeyValueStore::kindOf(*fps) == KeyValueStore::Kind::Int;
    m_quality = readScreenShareQuality(text(resolutionKey), fpsIsNumber ? std::optional<int>(fps->toInt()) : std::nullopt);
    emit inputDeviceChanged();
    emit outputDeviceChanged();
    emit processingChanged();
    emit brightnessChanged();
    emit qualityChanged();
}

void VoiceAudioSettings::saveAudioSetting(const QString &key, const QVariant &value)
{
    try {
        // An invalid variant means a cleared device. Writing empty text replaces the old id, which
        // would otherwise come back at the next load().
        if (!value.isValid() || value.isNull())
            m_store.setValue(key, QString(u""_s));
        else
            m_store.setValue(key, value);
    } catch (const std::exception &error) {
        // Callers never wait for the write: a store that cannot write costs the choice next run only.
        qWarning("voice: could not store %s: %s", qPrintable(key), error.what());
    }
}

bool VoiceAudioSettings::processing(AudioProcessing step) const
{
    switch (step) {
    case AudioProcessing::noiseSuppression: return m_noise;
    case AudioProcessing::echoCancellation: return m_echo;
    case AudioProcessing::autoGain: return m_gain;
    }
    return true;
}

void VoiceAudioSettings::setInputDevice(const std::optional<QString> &id)
{
    // Empty text becomes nullopt, so m_input holds either a non-empty id or nothing.
    m_input = id && !id->isEmpty() ? id : std::nullopt;
    saveAudioSetting(inputKey, m_input ? QVariant(*m_input) : QVariant());
    emit inputDeviceChanged();
}

void VoiceAudioSettings::setOutputDevice(const std::optional<QString> &id)
{
    m_output = id && !id->isEmpty() ? id : std::nullopt;
    saveAudioSetting(outputKey, m_output ? QVariant(*m_output) : QVariant());
    emit outputDeviceChanged();
}

void VoiceAudioSettings::setProcessing(AudioProcessing step, bool enabled)
{
    switch (step) {
    case AudioProcessing::noiseSuppression: m_noise = enabled; break;
    case AudioProcessing::echoCancellation: m_echo = enabled; break;
    case AudioProcessing::autoGain: m_gain = enabled; break;
    }
    saveAudioSetting(keyOf(step), enabled);
    emit processingChanged();
}

void VoiceAudioSettings::setScreenShareBrightness(double value)
{
    m_brightness = voice_rules::clampBrightness(value);
    saveAudioSetting(brightnessKey, m_brightness);
    emit brightnessChanged();
}

void VoiceAudioSettings::setScreenShareQuality(const ScreenShareQuality &quality)
{
    // An equal quality ends here and spares two writes and a signal; the other setters store and
    // emit even when the value is the same.
    if (quality == m_quality)
        return;
    m_quality = quality;
    saveAudioSetting(resolutionKey, resolutionName(quality.resolution));
    // Written as an integer because load() ignores a frame rate of any kind but Int.
    saveAudioSetting(fpsKey, qint64(quality.fps()));
    emit qualityChanged();
}

void VoiceAudioSettings::setQualityResolution(const QString &name)
{
    if (auto member = resolutionNamed(name))
        setScreenShareQuality(m_quality.copyWith(*member));
}

void VoiceAudioSettings::setQualityFps(int fps)
{
    // The nullopt in the resolution's place keeps the current one, so only the frame rate is
    // replaced.
    if (auto member = frameRateOf(fps))
        setScreenShareQuality(m_quality.copyWith(std::nullopt, *member));
}

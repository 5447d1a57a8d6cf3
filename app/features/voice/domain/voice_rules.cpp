/*
 * Turns microphone levels, user records and settings into the figures and texts a voice screen
 * shows. The functions keep no state, so shownLevel gets the previous level from its caller, which
 * feeds each result back in. Levels pass through a floor and a gain of 3 before they reach a bar
 * or meter.
 */
#include "features/voice/domain/voice_rules.h"

#include "shared/utils/initials.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace voice_rules {

double levelBarValue(double level, bool muted)
{
    // The bar jumps from 0 to just above 0.2 once sound passes the floor, and is full from a third
    // of full level: 0.1 gives 0.3 * 0.8 + 0.2 = 0.44.
    if (muted || level <= kSilenceFloor)
        return 0;
    return std::min(level * 3, 1.0) * 0.8 + 0.2;
}

double micMeterValue(double level)
{
    if (level <= kSilenceFloor)
        return 0;
    return std::clamp(std::min(level * 3, 1.0) * 0.7 + 0.3, 0.0, 1.0);
}

// A level of 0.1 fills 0.51 of the meter, so 15.3 of 30 segments, rounded to 15.
int micMeterLitSegments(double level)
{
    return int(std::lround(micMeterValue(level) * kMeterSegments));
}

QString micMeterSegmentTone(int index)
{
    if (index >= 26)
        return u"danger"_s;
    if (index >= 18)
        return u"warning"_s;
    return u"ok"_s;
}

double shownLevel(double reading, double previous)
{
    if (reading > kSilenceFloor)
        return std::clamp(reading, 0.0, 1.0);
    // After 0.5, quiet readings give 0.4, then 0.32; from 0.005 down the fade ends in a plain 0.
    if (previous > 0.005)
        return previous * 0.8;
    return 0;
}

bool isSpeaking(double shown) { return shown > kSpeakingThreshold; }

QString participantName(const QJsonObject &user)
{
    // A missing or non-string field reads as an empty string and so falls through to the next one.
    const QString displayName = user.value(u"display_name"_s).toString();
    if (!displayName.isEmpty())
        return displayName;
    const QString username = user.value(u"username"_s).toString();
    if (!username.isEmpty())
        return username;
    return shortId(user.value(u"user_id"_s).toString());
}

QString connectedText(int users)
{
    if (users <= 0)
        return u"Connected"_s;
    return users == 1 ? u"Connected · 1 person"_s : u"Connected · %1 people"_s.arg(users);
}

QString volumeText(double volume) { return u"Volume: %1%"_s.arg(std::lround(volume * 100)); }

double clampVolume(double volume) { return std::clamp(volume, 0.0, 2.0); }
double clampBrightness(double brightness) { return std::clamp(brightness, 0.5, 1.0); }

QString brightnessText(double brightness)
{
    return QString::number(qRound(brightness * 100)) + QLatin1Char('%');
}

bool namesScreenSharePermissionProblem(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("permission")) || lower.contains(QLatin1String("denied"))
           || lower.contains(QLatin1String("screencapture"));
}

QString screenSharePermissionText()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Screen recording permission required. Go to System Settings → Privacy & Security → "
                          "Screen Recording, then try again.");
#else
    return QStringLiteral("Screen recording permission required. Allow sharing in your desktop's screen sharing "
                          "dialog, then try again.");
#endif
}

double micBufferLevel(const float *samples, qsizetype count, qsizetype stride)
{
    // A steady 0.25 has an RMS of 0.25 and already gives the full 1; an empty buffer gives 0.
    float meanSquare = 0;
    if (count > 0) {
        // Single precision, in sample order: the figure the meter was tuned on.
        float sum = 0;
        for (qsizetype i = 0; i < count; ++i)
            sum += samples[i * stride] * samples[i * stride];
        meanSquare = sum / float(std::max<qsizetype>(count, 1));
    }
    return std::min(double(std::sqrt(meanSquare)) * 4.0, 1.0);
}

} // namespace voice_rules

QString VoiceRules::initialOf(const QString &name)
{
    return name.isEmpty() ? u"?"_s : name.left(1).toUpper();
}

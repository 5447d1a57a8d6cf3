#pragma once

#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

// The numbers and words of the voice screens, kept out of QML so that they can be tested.
namespace voice_rules {

// A level at or below this counts as no sound at all.
constexpr double kSilenceFloor = 0.001;
// A shown level above this counts as speaking.
constexpr double kSpeakingThreshold = 0.02;
constexpr int kMeterSegments = 30;

// The thin bar in one's own microphone row (0 while muted).
double levelBarValue(double level, bool muted);
// The segmented meter of the microphone test.
double micMeterValue(double level);
int micMeterLitSegments(double level);
// "ok", "warning" or "danger" for one lit segment.
QString micMeterSegmentTone(int index);
// The level the view shows for a new reading: quiet readings let the last level fall away softly
// rather than drop to nothing between two words.
double shownLevel(double reading, double previous);
bool isSpeaking(double shownLevel);

// "display_name", else "username", else the short form of "user_id".
QString participantName(const QJsonObject &user);
// "Connected", "Connected · 1 person", "Connected · 2 people".
QString connectedText(int users);
// "Volume: 150%"
QString volumeText(double volume);
double clampVolume(double volume);
double clampBrightness(double brightness);
// "50%" for a brightness of 0.5.
QString brightnessText(double brightness);

// An error text of the media room that names a refused screen-recording permission.
bool namesScreenSharePermissionProblem(const QString &text);
// What the person is told when screen recording is refused. On macOS the system's privacy settings
// hold the switch; a Linux desktop asks through its sharing dialog each time, so the words send
// the person back there instead.
QString screenSharePermissionText();

// One buffer of microphone samples as the level channel reports it: RMS × 4, at most 1. `count`
// frames of channel 0, `stride` floats apart (the channel count of interleaved audio).
double micBufferLevel(const float *samples, qsizetype count, qsizetype stride = 1);

} // namespace voice_rules

// The same rules for QML.
class VoiceRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static double levelBarValue(double level, bool muted) { return voice_rules::levelBarValue(level, muted); }
    Q_INVOKABLE static double micMeterValue(double level) { return voice_rules::micMeterValue(level); }
    Q_INVOKABLE static int micMeterLitSegments(double level) { return voice_rules::micMeterLitSegments(level); }
    Q_INVOKABLE static QString micMeterSegmentTone(int index) { return voice_rules::micMeterSegmentTone(index); }
    Q_INVOKABLE static bool isSpeaking(double shownLevel) { return voice_rules::isSpeaking(shownLevel); }
    Q_INVOKABLE static QString participantName(const QJsonObject &user) { return voice_rules::participantName(user); }
    Q_INVOKABLE static QString connectedText(int users) { return voice_rules::connectedText(users); }
    Q_INVOKABLE static QString volumeText(double volume) { return voice_rules::volumeText(volume); }
    Q_INVOKABLE static QString brightnessText(double brightness) { return voice_rules::brightnessText(brightness); }
    Q_INVOKABLE static QString screenSharePermissionText() { return voice_rules::screenSharePermissionText(); }
    // The initial of a name, for an avatar circle.
    Q_INVOKABLE static QString initialOf(const QString &name);
};

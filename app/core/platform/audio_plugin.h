#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>
#include <memory>

class SoundPlayer;

// The default microphone as a stream of levels: every buffer of `framesPerBuffer` captured frames
// becomes one level. Made by the audio plug-in; stopping is destroying.
class MicLevelSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~MicLevelSource() override = default;

signals:
    void levelMeasured(double level);
    // The input could not be opened; nothing more follows.
    void failed(const QString &message);
};

// What the client plays and hears through the desktop's sound system. It lives in a plug-in
// library loaded on first use: the sound system's libraries (a dozen of them, codecs included) cost
// every start several milliseconds, and most starts never sound at all.
class AudioPlugin {
public:
    virtual ~AudioPlugin() = default;
    virtual std::unique_ptr<SoundPlayer> makeSoundPlayer() = 0;
    // Starts capturing at once; failures arrive as `failed` on a later turn.
    virtual std::unique_ptr<MicLevelSource> openMicLevels(int framesPerBuffer) = 0;
};

#define AudioPlugin_iid "app.ostrel.AudioPlugin/1"
Q_DECLARE_INTERFACE(AudioPlugin, AudioPlugin_iid)

// The plug-in (libostrel-audio.so) from beside the application's library, or from
// $OSTREL_AUDIO_PLUGIN; null with the reason in `error` when it is missing or broken. Loaded once.
AudioPlugin *loadAudioPlugin(QString *error = nullptr);

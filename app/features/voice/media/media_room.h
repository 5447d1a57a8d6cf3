#pragma once

// The media room as the voice session and its views see it: joining a room of the media server,
// publishing the microphone and a screen, hearing and watching the others, the audio devices.
// Nothing here names the engine underneath: the engine lives in its own plug-in library, loaded
// the first time someone uses voice (media_engine_loader.h), so that a start-up that never joins
// a call pays nothing for it, and tests put a fake room in its place.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>
#include <memory>
#include <optional>

namespace media {

// How the microphone is opened. No device id means the system's default input.
struct AudioCaptureOptions {
    std::optional<QString> deviceId;
    bool noiseSuppression = true;
    bool echoCancellation = true;
    bool autoGainControl = true;
    bool highPassFilter = false;
    bool typingNoiseDetection = true;
    bool operator==(const AudioCaptureOptions &) const = default;
};

// How the microphone's track is sent.
struct AudioPublishOptions {
    int bitrate = 32000; // bits per second
    bool dtx = true;     // discontinuous transmission: silence costs (almost) nothing
    bool red = true;     // redundant audio against packet loss
    bool operator==(const AudioPublishOptions &) const = default;
};

struct VideoEncoding {
    int maxFramerate = 0;
    int maxBitrate = 0; // bits per second
    bool operator==(const VideoEncoding &) const = default;
};

struct VideoParameters {
    int width = 0;
    int height = 0;
    VideoEncoding encoding;
    bool operator==(const VideoParameters &) const = default;
};

struct ScreenShareCaptureOptions {
    VideoParameters parameters;
    std::optional<QString> sourceId; // none: the default screen
    double maxFrameRate = 30;
    bool captureSystemAudio = false;
    bool operator==(const ScreenShareCaptureOptions &) const = default;
};

enum class DegradationPreference { MaintainResolution, MaintainFramerate };

struct ScreenSharePublishOptions {
    QString videoCodec = QStringLiteral("vp8");
    VideoEncoding screenShareEncoding;
    QList<VideoParameters> screenShareSimulcastLayers; // extra layers below the top one
    QString backupCodec = QStringLiteral("vp8");
    bool backupCodecSimulcast = true;
    bool backupCodecEnabled = true;
    DegradationPreference degradationPreference = DegradationPreference::MaintainResolution;
    bool operator==(const ScreenSharePublishOptions &) const = default;
};

// Everything a room is built with; the options apply to the publications made later.
struct RoomOptions {
    AudioCaptureOptions audioCapture;
    AudioPublishOptions audioPublish;
    ScreenShareCaptureOptions screenShareCapture;
    ScreenSharePublishOptions screenSharePublish;
    VideoParameters camera{1280, 720, {30, 1700000}}; // never published, kept for the server's offer
    bool adaptiveStream = true;
    bool dynacast = true;
    bool stopLocalTrackOnUnpublish = true;
    bool operator==(const RoomOptions &) const = default;
};

struct RemoteAudioTrack {
    QString sid;
    bool playbackEnabled = true;
    bool operator==(const RemoteAudioTrack &) const = default;
};

// A remote participant as the views and the session read it. The identity is the user id.
struct RemoteParticipant {
    QString identity;
    QString name;
    QList<RemoteAudioTrack> audioTracks;
    std::optional<QString> screenShareTrackSid; // set while they share a screen
    bool operator==(const RemoteParticipant &) const = default;
};

// A device of the machine: kind is "audioinput" or "audiooutput".
struct MediaDeviceInfo {
    QString deviceId;
    QString label;
    QString kind;
    bool operator==(const MediaDeviceInfo &) const = default;
};

// One joined room. Every signal arrives on the thread the room was made on (the UI thread).
// Operations that can fail throw std::exception whose what() is shown to people ("Failed to join
// voice: <what>"); a screen-share refusal names the permission problem in that text.
class MediaRoom : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~MediaRoom() override = default;

    // Completes once the room is joined.
    virtual QCoro::Task<> connect(QUrl url, QString token) = 0;
    // On: publishes the microphone (or unmutes it, taking the given options); off: mutes it.
    virtual QCoro::Task<> setMicrophoneEnabled(bool enabled, AudioCaptureOptions capture) = 0;
    virtual QCoro::Task<> publishScreenShare(ScreenShareCaptureOptions capture, ScreenSharePublishOptions publish) = 0;
    // Unpublishes and stops the local share; nothing when none runs.
    virtual QCoro::Task<> disableScreenShare() = 0;
    // Routes what the room plays to that output device.
    virtual QCoro::Task<> selectAudioOutput(QString deviceId) = 0;
    // Leaves the room; the object can be deleted afterwards.
    virtual QCoro::Task<> disconnect() = 0;

    virtual QList<RemoteParticipant> remoteParticipants() const = 0;
    // Identities of who is speaking now, the local user's own id included when they speak.
    virtual QStringList activeSpeakers() const = 0;
    // The local microphone's current level, 0..1 (0 while muted).
    virtual double localAudioLevel() const = 0;

    // Plays or silences one remote audio track.
    virtual void setAudioPlaybackEnabled(const QString &identity, const QString &trackSid, bool enabled) = 0;
    // Loudness of one person's audio: 1 as sent, 0.5 at half, 2 at double.
    virtual void setParticipantVolume(const QString &identity, double volume) = 0;
    // Draws a video track (a remote or the local screen share) into a QVideoSink; null detaches.
    virtual void setVideoSink(const QString &trackSid, QObject *videoSink) = 0;

signals:
    // Participants, tracks, speakers or levels changed.
    void changed();
    // The server or the network ended the session (not emitted for disconnect()).
    void disconnected(const QString &reason);
};

// An open microphone outside any room (the device panel's test), reporting its level.
class MicrophoneStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~MicrophoneStream() override = default;
    virtual void stop() = 0;

signals:
    void level(double value); // 0..1, about ten times a second
};

// The engine: one per process, made by the plug-in library.
class MediaEngine {
public:
    virtual ~MediaEngine() = default;
    virtual std::unique_ptr<MediaRoom> createRoom(RoomOptions options) = 0;
    virtual QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() = 0;
    // Throws when the device cannot be opened (the text names a refused permission as such).
    virtual QCoro::Task<std::unique_ptr<MicrophoneStream>> openMicrophone(AudioCaptureOptions capture) = 0;
};

} // namespace media

// The plug-in library's root object implements this: it hands out the process's engine.
class MediaEnginePlugin {
public:
    virtual ~MediaEnginePlugin() = default;
    virtual media::MediaEngine *engine() = 0;
};
#define MediaEnginePlugin_iid "app.ostrel.MediaEnginePlugin/1"
Q_DECLARE_INTERFACE(MediaEnginePlugin, MediaEnginePlugin_iid)

#pragma once

#include "features/voice/domain/voice_audio_settings.h"
#include "features/voice/media/media_room.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class ApiClient;
class RealtimeManager;
class NotificationSoundService;

// The session's value: which channel, and the three switches the others see.
struct VoiceSession {
    std::optional<QString> channelId;
    QString channelName;
    bool connected = false;
    bool muted = false;
    bool deafened = false;
    bool streaming = false;
    bool operator==(const VoiceSession &) const = default;
    VoiceSession copyWith(std::optional<bool> muted, std::optional<bool> deafened = std::nullopt,
                          std::optional<bool> streaming = std::nullopt) const;
};

// Screen recording was refused by the system.
class ScreenSharePermissionException : public std::runtime_error {
public:
    ScreenSharePermissionException()
        : std::runtime_error("ScreenSharePermissionException")
    {
    }
};

// The client's one connection to a voice channel, shared by every screen: joining through the
// backend and the media room, mute, deafen, screen sharing, per-person volume, and what the
// backend is told about it. Also the live values the views read: who speaks, one's own level.
class VoiceSessionNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by VoiceModule")
    Q_PROPERTY(QString channelId READ channelIdText NOTIFY sessionChanged)
    Q_PROPERTY(QString channelName READ channelName NOTIFY sessionChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY sessionChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY sessionChanged)
    Q_PROPERTY(bool deafened READ deafened NOTIFY sessionChanged)
    Q_PROPERTY(bool streaming READ streaming NOTIFY sessionChanged)
    Q_PROPERTY(bool joining READ joining NOTIFY joiningChanged)
    Q_PROPERTY(QStringList activeSpeakers READ activeSpeakers NOTIFY activeSpeakersChanged)
    Q_PROPERTY(double audioLevel READ audioLevel NOTIFY audioLevelChanged)
    // Bumped whenever a per-person volume or local mute changes, for bindings to re-read them.
    Q_PROPERTY(int userAudioRevision READ userAudioRevision NOTIFY userAudioChanged)
    // The room's remote participants changed (screen shares, tracks).
    Q_PROPERTY(int roomRevision READ roomRevision NOTIFY roomChanged)

public:
    // The engine of the process; null (with the reason) when it cannot be had.
    using EngineFactory = std::function<media::MediaEngine *(QString *error)>;

    VoiceSessionNotifier(ApiClient &api, RealtimeManager *realtime, VoiceAudioSettings &settings,
                         EngineFactory engine, NotificationSoundService *sounds = nullptr, QObject *parent = nullptr);
    ~VoiceSessionNotifier() override;

    const VoiceSession &value() const { return m_value; }
    QString channelIdText() const { return m_value.channelId.value_or(QString()); }
    QString channelName() const { return m_value.channelName; }
    bool connected() const { return m_value.connected; }
    bool muted() const { return m_value.muted; }
    bool deafened() const { return m_value.deafened; }
    bool streaming() const { return m_value.streaming; }
    bool joining() const { return m_joining; }
    QStringList activeSpeakers() const { return m_activeSpeakers; }
    double audioLevel() const { return m_audioLevel; }
    int userAudioRevision() const { return m_userAudioRevision; }
    int roomRevision() const { return m_roomRevision; }
    media::MediaRoom *room() const { return m_room.get(); }

    // The whole join; throws with the reason on failure. A join while one runs does nothing.
    QCoro::Task<> join(QString channelId, QString channelName);
    void onConnected(const QString &channelId, const QString &channelName, std::unique_ptr<media::MediaRoom> room);

    QCoro::Task<> toggleMute();
    QCoro::Task<> toggleDeafen();
    // Throws ScreenSharePermissionException or the engine's error; the value is then unchanged.
    QCoro::Task<> toggleScreenShare(std::optional<QString> sourceId = std::nullopt);
    QCoro::Task<> disconnect();
    QCoro::Task<> switchAudioInput(std::optional<QString> deviceId);
    QCoro::Task<> switchAudioOutput(std::optional<QString> deviceId);
    QCoro::Task<> reapplyAudioProcessing();
    QCoro::Task<> applyAudioProcessing(AudioProcessing step, bool enabled);
    void setUserVolume(const QString &userId, double volume);
    void toggleUserLocalMute(const QString &userId);

    // Absent means 1.0 / not muted.
    Q_INVOKABLE double userVolume(const QString &userId) const { return m_userVolumes.value(userId, 1.0); }
    Q_INVOKABLE bool userLocallyMuted(const QString &userId) const { return m_userLocalMutes.value(userId, false); }

    // What the microphone is opened with now.
    media::AudioCaptureOptions captureOptions() const;
    media::RoomOptions roomOptions() const;

    // While a voice view shows, people coming and going are heard as cues.
    void attachView();
    void detachView();
    // One tick of the level reading (every 100 ms while connected).
    void sampleLevel();

signals:
    void sessionChanged();
    void joiningChanged();
    void activeSpeakersChanged();
    void audioLevelChanged();
    void userAudioChanged();
    void roomChanged();

private:
    QCoro::Task<> reannounceVoiceState();
    void setValue(const VoiceSession &value);
    void setJoining(bool joining);
    void setAudioLevel(double level);
    void onRoomChanged();
    // Plays or silences one person by the deafen switch, their local mute and their volume.
    void applyUserAudio(const media::RemoteParticipant &participant);
    void applyUserAudio(const QString &userId);
    double effectiveVolume(const QString &userId) const;

    ApiClient &m_api;
    QPointer<RealtimeManager> m_realtime;
    VoiceAudioSettings &m_settings;
    EngineFactory m_engine;
    QPointer<NotificationSoundService> m_sounds;
    VoiceSession m_value;
    std::unique_ptr<media::MediaRoom> m_room;
    bool m_joining = false;
    bool m_realtimeWasConnected = false;
    QStringList m_activeSpeakers;
    double m_audioLevel = 0;
    QHash<QString, double> m_userVolumes;
    QHash<QString, bool> m_userLocalMutes;
    int m_userAudioRevision = 0;
    int m_roomRevision = 0;
    int m_views = 0;
    QSet<QString> m_knownParticipants;
    QTimer m_levelTimer;
};

#pragma once

#include "features/voice/domain/voice_audio_settings.h"
#include "features/voice/domain/voice_channel_users.h"
#include "features/voice/domain/voice_session_notifier.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <memory>

class ApiClient;
class RealtimeManager;
class KeyValueStore;
class NotificationSoundService;

// The voice feature for QML: the one session, the stored audio choices, the users of each voice
// channel, and the actions of the voice screens. The session is made on first use and dropped
// (after leaving the room) when someone else signs in; the audio choices live for the whole run.
class VoiceModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(VoiceSessionNotifier *session READ session NOTIFY providersChanged)
    Q_PROPERTY(VoiceAudioSettings *settings READ settings CONSTANT)

public:
    VoiceModule(ApiClient &api, RealtimeManager *realtime, KeyValueStore &store,
                VoiceSessionNotifier::EngineFactory engine, NotificationSoundService *sounds = nullptr,
                QObject *parent = nullptr);
    ~VoiceModule() override;
    static VoiceModule *create(QQmlEngine *, QJSEngine *);
    // The module the container made, if any (views that must not build it just to let go of it).
    static VoiceModule *instance();
    static bool exists();

    VoiceSessionNotifier *session();
    VoiceAudioSettings *settings() { return &m_settings; }
    VoiceChannelUsersFamily &usersFamily();
    quint64 familyGeneration() const { return m_familyGeneration; }
    media::MediaEngine *engine(QString *error);

    // Connected to a channel (what the notification store's quiet-in-voice rule reads).
    bool inVoiceChannel() const;
    // Before first use only: where the media engine comes from.
    void setEngineFactory(VoiceSessionNotifier::EngineFactory engine) { m_engineFactory = std::move(engine); }

    // Leaves any running session and forgets the users lists; the next use starts afresh.
    void reset();

    // The view's join: a promise of { ok, error } whose error text is ready for the toast.
    Q_INVOKABLE QJSValue joinFromView(const QString &channelId, const QString &channelName);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleDeafen();
    Q_INVOKABLE void disconnect();
    // The view's "Disconnect": the leave cue, then disconnect().
    Q_INVOKABLE void leave();
    // A promise of { ok, streaming, label } or { ok: false, permission, error }.
    Q_INVOKABLE QJSValue toggleScreenShareFromView();
    Q_INVOKABLE void switchAudioInput(const QString &deviceId);
    Q_INVOKABLE void switchAudioOutput(const QString &deviceId);
    // "noiseSuppression", "echoCancellation" or "autoGain".
    Q_INVOKABLE void applyAudioProcessing(const QString &step, bool enabled);
    // A voice value changed from the settings screen, by its stored key; false for other keys.
    Q_INVOKABLE bool setStoredSetting(const QString &key, const QVariant &value);
    Q_INVOKABLE void setUserVolume(const QString &userId, double volume);
    Q_INVOKABLE void toggleUserLocalMute(const QString &userId);
    Q_INVOKABLE void attachView();
    Q_INVOKABLE void detachView();
    // Draws a share's track (an empty sid: one's own) into a video sink; null detaches.
    Q_INVOKABLE void setVideoSink(const QString &trackSid, QObject *videoSink);
    // The first share of the room ({ trackSid, label }), or null.
    Q_INVOKABLE QVariant firstScreenShare() const;
    // A promise of { ok, value: [{ deviceId, label, kind }] } or { ok: false, error }.
    Q_INVOKABLE QJSValue enumerateDevicesFromView();

signals:
    void providersChanged();
    void inVoiceChanged(bool inVoice);

private:
    ApiClient &m_api;
    QPointer<RealtimeManager> m_realtime;
    VoiceSessionNotifier::EngineFactory m_engineFactory;
    QPointer<NotificationSoundService> m_sounds;
    VoiceAudioSettings m_settings;
    std::unique_ptr<VoiceSessionNotifier> m_session;
    std::unique_ptr<VoiceChannelUsersFamily> m_users;
    quint64 m_familyGeneration = 1;
};

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class KeyValueStore;

// One audio player: it plays one sound at a time.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void stop() = 0;
    virtual void play(const QUrl &source) = 0;
};

// The notification sound and the voice join and leave cues, each kind on a player of its own: a
// sound cuts off the previous one of its kind, while a notification and a voice cue may overlap.
// Whether a kind is enabled is read from the preference store on every call, so a change in the
// settings applies to the very next sound.
class NotificationSoundService : public QObject {
    Q_OBJECT

public:
    using PlayerFactory = std::function<std::unique_ptr<SoundPlayer>()>;

    static const QUrl notificationSound;
    static const QUrl voiceJoinSound;
    static const QUrl voiceLeaveSound;

    // Without a factory, players come from the audio plug-in, loaded at the first sound; without
    // the plug-in the client stays silent.
    explicit NotificationSoundService(KeyValueStore &store, PlayerFactory makePlayer = {}, QObject *parent = nullptr);
    ~NotificationSoundService() override;

    void playNotification();
    void playVoiceJoin();
    void playVoiceLeave();

private:
    bool enabled(const QString &key) const;
    void playOn(std::unique_ptr<SoundPlayer> &player, const QUrl &source);

    KeyValueStore &m_store;
    PlayerFactory m_makePlayer;
    std::unique_ptr<SoundPlayer> m_notificationPlayer;
    std::unique_ptr<SoundPlayer> m_voicePlayer;
};

/*
 * Plays short cues on two players made on demand, one for notifications and one shared by the
 * voice join and leave cues. Each play method checks its preference, then playOn creates the
 * player if needed, stops it and starts the new source. Exceptions from the store or a player end
 * here and do not reach the caller.
 */
#include "core/platform/notification_sound_service.h"

#include "core/platform/audio_plugin.h"
#include "core/platform/key_value_store.h"

using namespace Qt::StringLiterals;

const QUrl NotificationSoundService::notificationSound{u"qrc:/assets/sounds/notification.wav"_s};
const QUrl NotificationSoundService::voiceJoinSound{u"qrc:/assets/sounds/voice_join.wav"_s};
const QUrl NotificationSoundService::voiceLeaveSound{u"qrc:/assets/sounds/voice_leave.wav"_s};

namespace {

// playOn uses what the factory returns without a null check, so the default factory falls back to
// this player; a factory passed in must not return null either.
class SilentPlayer final : public SoundPlayer {
public:
    void stop() override {}
    void play(const QUrl &) override {}
};

std::unique_ptr<SoundPlayer> pluginPlayer()
{
    if (AudioPlugin *audio = loadAudioPlugin())
        if (auto player = audio->makeSoundPlayer())
            return player;
    return std::make_unique<SilentPlayer>();
}

} // namespace

// The store is kept by reference and has to outlive this service.
NotificationSoundService::NotificationSoundService(KeyValueStore &store, PlayerFactory makePlayer, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_makePlayer(makePlayer ? std::move(makePlayer) : PlayerFactory(&pluginPlayer))
{
}

NotificationSoundService::~NotificationSoundService() = default;

void NotificationSoundService::playNotification()
{
    if (enabled(u"notification_sounds"_s))
        playOn(m_notificationPlayer, notificationSound);
}

void NotificationSoundService::playVoiceJoin()
{
    if (enabled(u"voice_sounds"_s))
        playOn(m_voicePlayer, voiceJoinSound);
}

void NotificationSoundService::playVoiceLeave()
{
    if (enabled(u"voice_sounds"_s))
        playOn(m_voicePlayer, voiceLeaveSound);
}

bool NotificationSoundService::enabled(const QString &key) const
{
    // Only an explicit "off" silences: an absent, mistyped or unreadable value leaves sounds on.
    try {
        return m_store.getBool(key).value_or(true);
    } catch (...) {
        return true;
    }
}

void NotificationSoundService::playOn(std::unique_ptr<SoundPlayer> &player, const QUrl &source)
{
    try {
        // Whatever the factory returns is kept, a SilentPlayer included, so the plug-in is not
        // tried again for that player. If the factory throws, the player stays null and the next
        // sound tries again.
        if (!player)
            player = m_makePlayer();
        player->stop();
        player->play(source);
    } catch (...) {
        // A sound that cannot play is not worth bothering the user with.
    }
}

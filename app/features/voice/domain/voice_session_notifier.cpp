/*
 * Holds the voice session and carries its changes through three places: the media room, the
 * backend and m_value, which the views read. A join gets a token, announces itself to the backend,
 * connects a room and hands it to onConnected, which starts the level timer; disconnect takes all
 * that down again. The room's changed signal leads to onRoomChanged, which refreshes the speakers,
 * the per-person audio and the cues for people coming and going. The object may be gone when an
 * await returns, so several coroutines keep a QPointer to it and check that before they write the
 * value back.
 */
#include "features/voice/domain/voice_session_notifier.h"

#include "core/network/api_client.h"
#include "core/network/friendly_errors.h"
#include "core/network/realtime_manager.h"
#include "core/network/request_error.h"
#include "core/platform/notification_sound_service.h"
#include "features/voice/domain/voice_rules.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString kStatePath = u"/voice/state"_s;

} // namespace

VoiceSession VoiceSession::copyWith(std::optional<bool> newMuted, std::optional<bool> newDeafened,
                                    std::optional<bool> newStreaming) const
{
    // An absent argument keeps the current switch: copyWith(std::nullopt, true) sets deafened
    // alone. The channel and the connected flag are carried over as they are.
    VoiceSession copy = *this;
    copy.muted = newMuted.value_or(muted);
    copy.deafened = newDeafened.value_or(deafened);
    copy.streaming = newStreaming.value_or(streaming);
    return copy;
}

VoiceSessionNotifier::VoiceSessionNotifier(ApiClient &api, RealtimeManager *realtime, VoiceAudioSettings &settings,
                                           EngineFactory engine, NotificationSoundService *sounds, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_realtime(realtime)
    , m_settings(settings)
    , m_engine(std::move(engine))
    , m_sounds(sounds)
{
    m_levelTimer.setInterval(100);
    QObject::connect(&m_levelTimer, &QTimer::timeout, this, &VoiceSessionNotifier::sampleLevel);
    if (realtime) {
        // The state at construction is the starting point, so only a later change from not
        // connected to connected counts as coming back.
        m_realtimeWasConnected = realtime->state() == RealtimeManager::ConnectionState::connected;
        QObject::connect(realtime, &RealtimeManager::connectionStateChanged, this,
                         [this](RealtimeManager::ConnectionState state) {
                             const bool nowConnected = state == RealtimeManager::ConnectionState::connected;
                             const bool cameBack = nowConnected && !m_realtimeWasConnected;
                             m_realtimeWasConnected = nowConnected;
                             // The backend forgets a socket's voice state when the socket goes.
                             if (cameBack && m_value.connected && m_value.channelId)
                                 reannounceVoiceState();
                         });
    }
}

VoiceSessionNotifier::~VoiceSessionNotifier()
{
    m_levelTimer.stop();
    if (m_room) {
        // Leaving with the process: the room is told, nobody waits for it.
        QObject::disconnect(m_room.get(), nullptr, this, nullptr);
        media::MediaRoom *room = m_room.release();
        // The task owns the room from here on, as this object's members are about to go. The
        // pointer is passed as an argument because a coroutine's frame keeps its parameters, while
        // a capture would die with the temporary lambda.
        [](media::MediaRoom *r) -> QCoro::Task<> {
            try {
                co_await r->disconnect();
            } catch (...) {
            }
            r->deleteLater();
        }(room);
    }
}

// Reads the settings afresh at each call, so a changed device or switch counts the next time the
// microphone is enabled.
media::AudioCaptureOptions VoiceSessionNotifier::captureOptions() const
{
    media::AudioCaptureOptions options;
    options.deviceId = m_settings.inputDeviceId();
    options.noiseSuppression = m_settings.noiseSuppression();
    options.echoCancellation = m_settings.echoCancellation();
    options.autoGainControl = m_settings.autoGain();
    options.highPassFilter = false;
    options.typingNoiseDetection = true;
    return options;
}

media::RoomOptions VoiceSessionNotifier::roomOptions() const
{
    media::RoomOptions options;
    options.audioCapture = captureOptions();
    options.audioPublish = media::AudioPublishOptions{32000, true, true};
    const ScreenShareQuality quality = m_settings.screenShareQuality();
    // No source is picked at join time; toggleScreenShare builds its own options with the source
    // and the quality set by then.
    options.screenShareCapture = buildScreenShareCaptureOptions(std::nullopt, quality);
    options.screenSharePublish = buildScreenSharePublishOptions(quality);
    options.camera = media::VideoParameters{1280, 720, {30, 1700000}};
    options.adaptiveStream = true;
    options.dynacast = true;
    options.stopLocalTrackOnUnpublish = true;
    return options;
}

// Stores before it signals, so a slot that reads the properties sees the new state. An equal value
// emits nothing.
void VoiceSessionNotifier::setValue(const VoiceSession &value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit sessionChanged();
}

void VoiceSessionNotifier::setJoining(bool joining)
{
    if (joining == m_joining)
        return;
    m_joining = joining;
    emit joiningChanged();
}

void VoiceSessionNotifier::setAudioLevel(double level)
{
    // qFuzzyCompare works relative to the smaller number and is no use against 0; adding 1 to both
    // sides makes silence comparable, so repeated zeros emit nothing.
    if (qFuzzyCompare(level + 1, m_audioLevel + 1))
        return;
    m_audioLevel = level;
    emit audioLevelChanged();
}

// Each step needs the one before: leave the old channel, get token and address, join at the
// backend, connect the room, open the microphone, pick the output. Only then does onConnected
// change m_value, so the views never show a half-made call as connected. Joining the channel one
// is already in does nothing.
QCoro::Task<> VoiceSessionNotifier::join(QString channelId, QString channelName)
{
    if (m_joining)
        co_return;
    if (m_value.connected && m_value.channelId == channelId)
        co_return;
    QPointer<VoiceSessionNotifier> guard(this);
    setJoining(true);
    std::unique_ptr<media::MediaRoom> room;
    // co_await is not allowed inside a catch handler, so the error is kept here and thrown on
    // after the room has been closed below.
    std::exception_ptr failure;
    try {
        if (m_value.connected)
            co_await disconnect();
        if (!guard)
            co_return;
        QJsonObject body;
        body.insert(u"channel_id"_s, channelId);
        const ApiResponse tokenAnswer = co_await m_api.post(u"/voice/token"_s, body);
        const QJsonValue token = tokenAnswer.data.toObject().value(u"token"_s);
        const QJsonValue url = tokenAnswer.data.toObject().value(u"url"_s);
        if (!token.isString() || !url.isString())
            throw std::runtime_error("the voice server sent no address");
        co_await m_api.post(u"/voice/join"_s, body);
        if (!guard)
            co_return;
        QString engineError;
        media::MediaEngine *engine = m_engine ? m_engine(&engineError) : nullptr;
        if (!engine)
            throw std::runtime_error(engineError.isEmpty() ? "the media engine is not installed" : engineError.toStdString());
        // The room stays in this local until the join has succeeded. Changes signalled meanwhile
        // find m_room empty and are dropped by onRoomChanged; onConnected makes up for them with a
        // call of its own.
        room = engine->createRoom(roomOptions());
        // Listening before connecting: the first participants arrive with the join itself.
        QObject::connect(room.get(), &media::MediaRoom::changed, this, &VoiceSessionNotifier::onRoomChanged);
        QPointer<media::MediaRoom> roomGuard = room.get();
        co_await room->connect(QUrl(url.toString()), token.toString());
        if (!guard || !roomGuard)
            co_return;
        co_await room->setMicrophoneEnabled(true, captureOptions());
        if (!guard || !roomGuard)
            co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    if (failure) {
        // Cleared before the room is closed, so that a slow close does not keep the views in the
        // joining state.
        setJoining(false);
        if (room) {
            QObject::disconnect(room.get(), nullptr, this, nullptr);
            media::MediaRoom *dropped = room.release();
            try {
                co_await dropped->disconnect();
            } catch (...) {
            }
            dropped->deleteLater();
        }
        std::rethrow_exception(failure);
    }
    // The call is already up, so a device that cannot be selected does not fail the join. Without
    // a stored choice nothing is selected.
    if (const auto output = m_settings.outputDeviceId()) {
        try {
            co_await room->selectAudioOutput(*output);
        } catch (...) {
        }
        if (!guard)
            co_return;
    }
    onConnected(channelId, channelName, std::move(room));
    setJoining(false);
    if (m_sounds)
        m_sounds->playVoiceJoin();
}

// Takes ownership of the room and starts a fresh session, so mute, deafen and streaming begin as
// false. A null room is accepted: the session then reads as connected, and the steps that need a
// room do nothing.
void VoiceSessionNotifier::onConnected(const QString &channelId, const QString &channelName,
                                       std::unique_ptr<media::MediaRoom> room)
{
    if (m_room)
        QObject::disconnect(m_room.get(), nullptr, this, nullptr);
    m_room = std::move(room);
    if (m_room) {
        // join has made this connection already; the unique flag keeps onRoomChanged from running
        // twice per signal, while a room that comes without it is hooked up here.
        QObject::connect(m_room.get(), &media::MediaRoom::changed, this, &VoiceSessionNotifier::onRoomChanged,
                         Qt::UniqueConnection);
        // A room the server or the network ended is left like any other: the views must not show a
        // call that no longer carries anything.
        QObject::connect(m_room.get(), &media::MediaRoom::disconnected, this, [this] { disconnect(); });
        // Those already present count as known, otherwise the first onRoomChanged could play a
        // join cue for them.
        m_knownParticipants.clear();
        for (const media::RemoteParticipant &p : m_room->remoteParticipants())
            m_knownParticipants.insert(p.identity);
    }
    VoiceSession value;
    value.channelId = channelId;
    value.channelName = channelName;
    value.connected = true;
    setValue(value);
    m_levelTimer.start();
    // Picks up the current speakers and applies stored volumes and local mutes to those already in
    // the room.
    onRoomChanged();
}

// The order is microphone, backend, value, so the flag changes only when both have accepted it. If
// the backend refuses a mute, m_value.muted is still false and the last step opens the microphone
// again.
QCoro::Task<> VoiceSessionNotifier::toggleMute()
{
    QPointer<media::MediaRoom> room = m_room.get();
    if (!room)
        co_return;
    QPointer<VoiceSessionNotifier> guard(this);
    const bool newMuted = !m_value.muted;
    bool failed = false;
    try {
        co_await room->setMicrophoneEnabled(!newMuted, captureOptions());
        QJsonObject body;
        body.insert(u"muted"_s, newMuted);
        co_await m_api.patch(kStatePath, body);
        if (!guard)
            co_return;
        setValue(m_value.copyWith(newMuted));
    } catch (...) {
        failed = true;
    }
    if (!failed || !guard || !room)
        co_return;
    // The others must hear exactly what the session says: the microphone follows the stored flag.
    try {
        co_await room->setMicrophoneEnabled(!m_value.muted, captureOptions());
    } catch (...) {
    }
}

QCoro::Task<> VoiceSessionNotifier::toggleDeafen()
{
    QPointer<VoiceSessionNotifier> guard(this);
    const VoiceSession old = m_value;
    const bool newDeafened = !old.deafened;
    // Set before the loop below, because applyUserAudio reads m_value.deafened to decide whether a
    // person is played. It also lets the views react without waiting for the backend.
    setValue(m_value.copyWith(std::nullopt, newDeafened));
    bool failed = false;
    try {
        if (QPointer<media::MediaRoom> room = m_room.get()) {
            for (const media::RemoteParticipant &participant : room->remoteParticipants())
                applyUserAudio(participant);
            // Deafening also closes an open microphone, so the session goes from neither flag to
            // both. If it was muted already, only the deafened flag changes.
            if (newDeafened && !old.muted) {
                co_await room->setMicrophoneEnabled(false, captureOptions());
                if (!guard)
                    co_return;
                setValue(m_value.copyWith(true));
            } else if (!newDeafened && m_value.muted) {
                // Undeafening always gives the voice back, even when it was muted before deafening.
                co_await room->setMicrophoneEnabled(true, captureOptions());
                if (!guard)
                    co_return;
                setValue(m_value.copyWith(false));
            }
        }
        QJsonObject body;
        body.insert(u"deafened"_s, newDeafened);
        // Sent along because the steps above may have changed it; m_value holds the outcome by
        // now.
        body.insert(u"muted"_s, m_value.muted);
        co_await m_api.patch(kStatePath, body);
    } catch (...) {
        failed = true;
    }
    if (failed && guard)
        setValue(m_value.copyWith(old.muted, old.deafened));
}

// The room acts first, then the backend is told, and the flag follows last. Without a room nothing
// happens and nothing is thrown.
QCoro::Task<> VoiceSessionNotifier::toggleScreenShare(std::optional<QString> sourceId)
{
    QPointer<media::MediaRoom> room = m_room.get();
    if (!room)
        co_return;
    QPointer<VoiceSessionNotifier> guard(this);
    const bool newStreaming = !m_value.streaming;
    std::exception_ptr failure;
    try {
        if (newStreaming) {
            const ScreenShareQuality quality = m_settings.screenShareQuality();
            const media::ScreenShareCaptureOptions capture = buildScreenShareCaptureOptions(sourceId, quality);
            const media::ScreenSharePublishOptions publish = buildScreenSharePublishOptions(quality);
            co_await room->publishScreenShare(capture, publish);
        } else {
            co_await room->disableScreenShare();
        }
        QJsonObject body;
        body.insert(u"streaming"_s, newStreaming);
        co_await m_api.patch(kStatePath, body);
        if (!guard)
            co_return;
        setValue(m_value.copyWith(std::nullopt, std::nullopt, newStreaming));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The share may be up although the backend refused the news, so a failed start is taken down
    // again; otherwise others could watch a screen while the session says none is shared.
    if (newStreaming && room) {
        try {
            co_await room->disableScreenShare();
        } catch (...) {
        }
    }
    QString text;
    // Rethrown here only to read its text. An exception not derived from std::exception leaves the
    // text empty, matches no permission word and is passed on unchanged.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
    }
    if (voice_rules::namesScreenSharePermissionProblem(text))
        throw ScreenSharePermissionException();
    std::rethrow_exception(failure);
}

QCoro::Task<> VoiceSessionNotifier::disconnect()
{
    QPointer<VoiceSessionNotifier> guard(this);
    // Taken out of the member before the first await, so calls that arrive meanwhile find no room
    // and a second disconnect does not close the same one twice.
    std::unique_ptr<media::MediaRoom> room = std::move(m_room);
    m_levelTimer.stop();
    if (room) {
        // The room's disconnected signal calls this very method; unhooking it keeps the close
        // below from starting another round.
        QObject::disconnect(room.get(), nullptr, this, nullptr);
        if (m_value.streaming) {
            try {
                co_await room->disableScreenShare();
            } catch (...) {
            }
        }
        try {
            co_await room->disconnect();
        } catch (...) {
        }
        // This may be running inside a signal of the room itself, so the event loop deletes it
        // later rather than this line on the spot.
        room.release()->deleteLater();
    }
    // Sent even when there was no room, and a failed request does not hold up the local reset
    // below.
    try {
        co_await m_api.post(u"/voice/leave"_s);
    } catch (...) {
    }
    if (!guard)
        co_return;
    // The timer has stopped and would not finish the fade, so the level goes to 0 in one step.
    setAudioLevel(0);
    if (!m_activeSpeakers.isEmpty()) {
        m_activeSpeakers.clear();
        emit activeSpeakersChanged();
    }
    m_knownParticipants.clear();
    // The switches are reset along with the channel. Per-person volumes and local mutes are kept
    // and apply again in the next call.
    setValue(VoiceSession{});
    ++m_roomRevision;
    emit roomChanged();
}

// Hands the current options to the open microphone. While muted it must do nothing, since enabling
// the microphone here would let the person be heard behind a set mute flag.
QCoro::Task<> VoiceSessionNotifier::reapplyAudioProcessing()
{
    QPointer<media::MediaRoom> room = m_room.get();
    if (!room || m_value.muted)
        co_return;
    try {
        co_await room->setMicrophoneEnabled(true, captureOptions());
    } catch (...) {
    }
}

QCoro::Task<> VoiceSessionNotifier::applyAudioProcessing(AudioProcessing step, bool enabled)
{
    // Stored first, because captureOptions reads the settings. Without a room, or while muted, the
    // choice simply waits there.
    m_settings.setProcessing(step, enabled);
    co_await reapplyAudioProcessing();
}

QCoro::Task<> VoiceSessionNotifier::switchAudioInput(std::optional<QString> deviceId)
{
    m_settings.setInputDevice(deviceId);
    // While muted the microphone stays closed; the new device is taken at the next unmute.
    co_await reapplyAudioProcessing();
}

QCoro::Task<> VoiceSessionNotifier::switchAudioOutput(std::optional<QString> deviceId)
{
    // Stored even without a room, so that the next join selects it.
    m_settings.setOutputDevice(deviceId);
    QPointer<media::MediaRoom> room = m_room.get();
    if (!room)
        co_return;
    try {
        co_await room->selectAudioOutput(deviceId.value_or(u"default"_s));
    } catch (...) {
    }
}

// A local mute wins over the volume without overwriting it: someone at 1.5 gives 0 while muted and
// 1.5 again afterwards.
double VoiceSessionNotifier::effectiveVolume(const QString &userId) const
{
    if (m_userLocalMutes.value(userId, false))
        return 0;
    return m_userVolumes.value(userId, 1.0);
}

void VoiceSessionNotifier::applyUserAudio(const media::RemoteParticipant &participant)
{
    if (!m_room)
        return;
    const double volume = effectiveVolume(participant.identity);
    // Silence comes from switching playback off, so a volume of 0 needs no gain. While deafened
    // the gain is still set: at 0.5 nothing plays, but the right loudness is in place when
    // playback returns.
    const bool play = volume > 0 && !m_value.deafened;
    for (const media::RemoteAudioTrack &track : participant.audioTracks) {
        // This runs for each participant at every room change, so tracks already in the wanted
        // state are left alone.
        if (track.playbackEnabled != play)
            m_room->setAudioPlaybackEnabled(participant.identity, track.sid, play);
    }
    // Playback alone cannot make someone quieter or louder: the gain does.
    if (volume > 0)
        m_room->setParticipantVolume(participant.identity, volume);
}

// The user id is matched against the participant's identity. For someone who is not in the room
// nothing happens; the stored volume or mute is applied by onRoomChanged when they arrive.
void VoiceSessionNotifier::applyUserAudio(const QString &userId)
{
    if (!m_room)
        return;
    for (const media::RemoteParticipant &participant : m_room->remoteParticipants()) {
        if (participant.identity == userId) {
            applyUserAudio(participant);
            return;
        }
    }
}

void VoiceSessionNotifier::setUserVolume(const QString &userId, double volume)
{
    // Kept within 0 to 2, so 2.6 is stored as 2. The revision goes up before the signal, so
    // bindings that re-read see a new number.
    m_userVolumes.insert(userId, voice_rules::clampVolume(volume));
    ++m_userAudioRevision;
    emit userAudioChanged();
    applyUserAudio(userId);
}

void VoiceSessionNotifier::toggleUserLocalMute(const QString &userId)
{
    // A person without an entry counts as not muted, so the first toggle stores true.
    m_userLocalMutes.insert(userId, !m_userLocalMutes.value(userId, false));
    ++m_userAudioRevision;
    emit userAudioChanged();
    applyUserAudio(userId);
}

QCoro::Task<> VoiceSessionNotifier::reannounceVoiceState()
{
    if (!m_value.channelId)
        co_return;
    // A copy, so that both requests describe the same moment even if a switch changes during the
    // first.
    const VoiceSession value = m_value;
    try {
        QJsonObject join;
        join.insert(u"channel_id"_s, *value.channelId);
        co_await m_api.post(u"/voice/join"_s, join);
        // With all three switches off, the join alone is sent.
        if (value.muted || value.deafened || value.streaming) {
            QJsonObject state;
            state.insert(u"muted"_s, value.muted);
            state.insert(u"deafened"_s, value.deafened);
            state.insert(u"streaming"_s, value.streaming);
            co_await m_api.patch(kStatePath, state);
        }
    } catch (...) {
    }
}

void VoiceSessionNotifier::attachView()
{
    // The first view starts from the people present now, so only later comings and goings are
    // heard. Further views leave the set alone.
    if (m_views++ == 0 && m_room) {
        m_knownParticipants.clear();
        for (const media::RemoteParticipant &p : m_room->remoteParticipants())
            m_knownParticipants.insert(p.identity);
    }
}

void VoiceSessionNotifier::detachView()
{
    // An extra detach is ignored: a count of -1 would keep the next attachView from being taken as
    // the first.
    if (m_views > 0)
        --m_views;
}

void VoiceSessionNotifier::onRoomChanged()
{
    if (!m_room)
        return;
    const QStringList speakers = m_room->activeSpeakers();
    if (speakers != m_activeSpeakers) {
        m_activeSpeakers = speakers;
        emit activeSpeakersChanged();
    }
    QSet<QString> now;
    for (const media::RemoteParticipant &participant : m_room->remoteParticipants()) {
        now.insert(participant.identity);
        // Someone who arrives while deafened, muted locally or turned down is heard that way at once.
        applyUserAudio(participant);
    }
    // The comparison works on whole sets. With a and b known and b and c present now, c has joined
    // and a has left, so both cues play, each once however many people moved.
    if (m_views > 0 && m_value.connected && m_sounds) {
        bool joined = false;
        bool left = false;
        for (const QString &id : now)
            joined = joined || !m_knownParticipants.contains(id);
        for (const QString &id : std::as_const(m_knownParticipants))
            left = left || !now.contains(id);
        if (joined)
            m_sounds->playVoiceJoin();
        if (left)
            m_sounds->playVoiceLeave();
    }
    // Updated without a view too, so the set follows the room at every change and not only while
    // cues can play.
    m_knownParticipants = now;
    ++m_roomRevision;
    emit roomChanged();
}

void VoiceSessionNotifier::sampleLevel()
{
    if (!m_room)
        return;
    // Muting reads as silence, so the level fades over the next ticks, from 0.5 to 0.4 to 0.32,
    // instead of dropping at once.
    const double reading = m_value.muted ? 0 : m_room->localAudioLevel();
    setAudioLevel(voice_rules::shownLevel(reading, m_audioLevel));
}

/*
 * Fakes for the voice media layer that tests drive by hand: the engine hands out rooms and
 * microphone streams and records what was asked. A room's asynchronous operations go through one
 * private coroutine that logs the call, waits a millisecond and then throws or returns; the public
 * state changes only after it returns. Participants, speakers and levels are plain fields that a
 * test fills in itself.
 */
#pragma once

#include "features/voice/media/media_room.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QPointer>
#include <chrono>
#include <stdexcept>

// A media room that records what the session asks of it and answers on a later turn of the event
// loop, as a real one does. `failOn` names an operation that throws `failText`.
class FakeMediaRoom final : public media::MediaRoom {
public:
    explicit FakeMediaRoom(media::RoomOptions roomOptions)
        : options(std::move(roomOptions))
    {
    }

    media::RoomOptions options;
    QStringList calls;
    // Compared with the short operation names, not with the text in `calls`: "mic" fails both
    // switching on and switching off, and "output" fails the choice of any device.
    QString failOn;
    QString failText = QStringLiteral("boom");
    bool micEnabled = false;
    // Written only when the microphone is switched on, so switching it off leaves the options of
    // the last successful start here.
    std::optional<media::AudioCaptureOptions> lastCapture;
    std::optional<media::ScreenShareCaptureOptions> shareCapture;
    std::optional<media::ScreenSharePublishOptions> sharePublish;
    QList<media::RemoteParticipant> participants;
    QStringList speakers;
    double level = 0;
    QHash<QString, double> volumes;
    bool connected = false;

    QCoro::Task<> connect(QUrl url, QString token) override
    {
        co_await step(QStringLiteral("connect %1 %2").arg(url.toString(), token), QStringLiteral("connect"));
        // Set after the await, so a connect that throws leaves the flag as it was while its entry
        // is still in `calls`.
        connected = true;
    }
    QCoro::Task<> setMicrophoneEnabled(bool enabled, media::AudioCaptureOptions capture) override
    {
        co_await step(enabled ? QStringLiteral("mic on") : QStringLiteral("mic off"), QStringLiteral("mic"));
        micEnabled = enabled;
        if (enabled)
            lastCapture = capture;
    }
    QCoro::Task<> publishScreenShare(media::ScreenShareCaptureOptions capture,
                                     media::ScreenSharePublishOptions publish) override
    {
        co_await step(QStringLiteral("publishShare"), QStringLiteral("publishShare"));
        shareCapture = capture;
        sharePublish = publish;
    }
    QCoro::Task<> disableScreenShare() override
    {
        co_await step(QStringLiteral("disableShare"), QStringLiteral("disableShare"));
    }
    QCoro::Task<> selectAudioOutput(QString deviceId) override
    {
        co_await step(QStringLiteral("output ") + deviceId, QStringLiteral("output"));
    }
    QCoro::Task<> disconnect() override
    {
        co_await step(QStringLiteral("disconnect"), QStringLiteral("disconnect"));
        connected = false;
    }

    QList<media::RemoteParticipant> remoteParticipants() const override { return participants; }
    QStringList activeSpeakers() const override { return speakers; }
    double localAudioLevel() const override { return level; }

    void setAudioPlaybackEnabled(const QString &identity, const QString &trackSid, bool enabled) override
    {
        // Edits the stored tracks in place and emits nothing; an unknown person or track id
        // changes nothing.
        for (media::RemoteParticipant &p : participants) {
            if (p.identity != identity)
                continue;
            for (media::RemoteAudioTrack &t : p.audioTracks) {
                if (t.sid == trackSid)
                    t.playbackEnabled = enabled;
            }
        }
    }
    void setParticipantVolume(const QString &identity, double volume) override { volumes[identity] = volume; }
    void setVideoSink(const QString &, QObject *) override {}

    // Whether every audio track of that person plays.
    bool plays(const QString &identity) const
    {
        // A person who is not in the room counts as not playing, but one without any audio track
        // counts as playing, because the inner loop finds nothing that is off.
        for (const media::RemoteParticipant &p : participants) {
            if (p.identity == identity) {
                for (const media::RemoteAudioTrack &t : p.audioTracks) {
                    if (!t.playbackEnabled)
                        return false;
                }
                return true;
            }
        }
        return false;
    }
    void addParticipant(const QString &identity)
    {
        media::RemoteParticipant p;
        p.identity = identity;
        // One track that already plays, with an id made from the identity: adding "bob" gives
        // "TR_bob", the id to pass to setAudioPlaybackEnabled.
        p.audioTracks = {media::RemoteAudioTrack{QStringLiteral("TR_") + identity, true}};
        participants << p;
        emit changed();
    }
    void removeParticipant(const QString &identity)
    {
        participants.removeIf([&](const media::RemoteParticipant &p) { return p.identity == identity; });
        emit changed();
    }

private:
    // Takes its strings by value, because the coroutine outlives the caller's temporaries once it
    // suspends.
    QCoro::Task<> step(QString call, QString operation)
    {
        // Logged before the first suspension, so `calls` keeps the order of the requests and
        // includes those that fail.
        calls << call;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (failOn == operation)
            throw std::runtime_error(failText.toStdString());
    }
};

class FakeMicrophoneStream final : public media::MicrophoneStream {
public:
    // Points into the engine that opened the stream, so that engine must still exist when stop()
    // is called. Destroying the stream alone does not set the flag.
    bool *stopped = nullptr;
    void stop() override
    {
        if (stopped)
            *stopped = true;
    }
};

class FakeMediaEngine final : public media::MediaEngine {
public:
    // The caller of createRoom owns the rooms; a guarded pointer turns null when its room is
    // destroyed, though its entry stays in the list.
    QList<QPointer<FakeMediaRoom>> rooms;
    // Set on a room as soon as it is made (before connect).
    QString failOn;
    QString failText = QStringLiteral("boom");
    QList<media::MediaDeviceInfo> devices;
    QString microphoneError;
    QList<media::AudioCaptureOptions> openedMicrophones;
    // One flag for all streams: opening a microphone resets it, and stopping an older stream would
    // set it again.
    bool lastMicrophoneStopped = false;

    std::unique_ptr<media::MediaRoom> createRoom(media::RoomOptions options) override
    {
        auto room = std::make_unique<FakeMediaRoom>(std::move(options));
        // Copied once, so changing the engine's `failOn` later does not reach a room that already
        // exists.
        room->failOn = failOn;
        room->failText = failText;
        rooms << room.get();
        return room;
    }
    QCoro::Task<QList<media::MediaDeviceInfo>> enumerateDevices() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return QList<media::MediaDeviceInfo>(devices);
    }
    QCoro::Task<std::unique_ptr<media::MicrophoneStream>> openMicrophone(media::AudioCaptureOptions capture) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Thrown before anything is recorded, so a refused microphone does not show up in
        // `openedMicrophones`.
        if (!microphoneError.isEmpty())
            throw std::runtime_error(microphoneError.toStdString());
        openedMicrophones << capture;
        auto *fake = new FakeMicrophoneStream;
        lastMicrophoneStopped = false;
        fake->stopped = &lastMicrophoneStopped;
        std::unique_ptr<media::MicrophoneStream> stream(fake);
        co_return stream;
    }
    // Null when no room was made or the newest one is already gone.
    FakeMediaRoom *room() const { return rooms.isEmpty() ? nullptr : rooms.last().data(); }
};

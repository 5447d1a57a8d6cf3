/*
 * Wires a real voice session notifier to a scripted backend, a fake media engine and a sound
 * player that only notes what it is asked to play. Tests script answers and faults through the
 * public members, drive the session, and read back the requests and cues. The helpers turn
 * recorded requests into short strings and JSON objects that are easy to compare.
 */
#pragma once

#include "core/platform/notification_sound_service.h"
#include "features/servers/server_rig.h"
#include "features/voice/domain/voice_session_notifier.h"
#include "features/voice/fake_media_room.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

// Every cue the session plays, by file.
class CueRecorder final : public SoundPlayer {
public:
    explicit CueRecorder(QList<QUrl> *played)
        : m_played(played)
    {
    }
    void stop() override {}
    void play(const QUrl &source) override { *m_played << source; }

private:
    // Not owned: the list belongs to the rig and must outlive the player.
    QList<QUrl> *m_played;
};

// A voice session on a scripted backend with a fake media engine. The backend answers every voice
// call with success unless a test changes `server.statuses`.
struct VoiceRig {
    // Declared first because the sounds, the settings and the session all use it. Members are
    // destroyed in reverse, so the session goes before everything it refers to.
    ServerRig server;
    FakeMediaEngine engine;
    bool engineMissing = false;
    QList<QUrl> cues;
    NotificationSoundService sounds{server.preferences, [this] { return std::make_unique<CueRecorder>(&cues); }};
    VoiceAudioSettings settings{server.preferences};
    std::unique_ptr<VoiceSessionNotifier> session;

    VoiceRig()
    {
        server.answers[u"POST /api/voice/token"_s] = R"({"token":"tok-1","url":"ws://media.test:7880"})";
        server.answers[u"POST /api/voice/join"_s] = "{}";
        server.answers[u"POST /api/voice/leave"_s] = "{}";
        server.answers[u"PATCH /api/voice/state"_s] = "{}";
        session = std::make_unique<VoiceSessionNotifier>(
            *server.api, server.realtime.get(), settings,
            [this](QString *error) -> media::MediaEngine * {
                // Read at every lookup, so a test can change the flag after the rig is built.
                if (engineMissing) {
                    *error = u"the media engine is not installed"_s;
                    return nullptr;
                }
                return &engine;
            },
            &sounds);
    }

    // Waits for the join to finish; a failed join throws out of here.
    void join(const QString &channelId = u"v1"_s, const QString &name = u"Lounge"_s)
    {
        awaitTask(session->join(channelId, name));
    }
    FakeMediaRoom *room() const { return engine.room(); }

    // "METHOD /path" of every voice request, in the order they reached the backend.
    QStringList voiceRequests() const
    {
        QStringList seen;
        for (const ScriptedRequest &r : server.http.requests) {
            // Other requests are skipped. Dropping four characters turns /api/voice/join into
            // /voice/join.
            if (r.path().startsWith(u"/api/voice"_s))
                seen << QString::fromLatin1(r.method) + u' ' + r.path().mid(4);
        }
        return seen;
    }
    QList<QJsonObject> bodiesTo(const QString &path) const
    {
        QList<QJsonObject> bodies;
        for (const ScriptedRequest &r : server.http.requestsTo(u"/api"_s + path))
            bodies << QJsonDocument::fromJson(r.body).object();
        return bodies;
    }
    // Gives an empty object when no state update was sent.
    QJsonObject lastStateBody() const
    {
        const auto bodies = bodiesTo(u"/voice/state"_s);
        return bodies.isEmpty() ? QJsonObject() : bodies.last();
    }
    void refuseStateUpdates() { server.statuses[u"PATCH /api/voice/state"_s] = 500; }
    void acceptStateUpdates() { server.statuses.remove(u"PATCH /api/voice/state"_s); }
};

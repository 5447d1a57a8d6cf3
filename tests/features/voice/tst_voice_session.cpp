/*
 * Checks the voice session from the outside: what it asks of the backend, what it calls on the
 * media room, and what it reports afterwards. Each test builds its own VoiceRig, most often joins
 * a channel, scripts a refusal or a fault where one is needed, and waits for the session's tasks
 * with awaitTask. Results are read from the requests the backend saw, the room's list of calls,
 * and the cues played. A slot ending in _data fills a table, and Qt Test runs the slot of the same
 * name once per row.
 */
#include "features/voice/voice_rig.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Lets a table row spell a sequence of toggles as plain strings. QFAIL normally records the
// failure and returns from this helper only, so after an unknown name the calling test still runs
// on to its own checks.
void run(VoiceRig &rig, const QString &operation)
{
    if (operation == u"mute"_s)
        awaitTask(rig.session->toggleMute());
    else if (operation == u"deafen"_s)
        awaitTask(rig.session->toggleDeafen());
    else
        QFAIL(qPrintable(u"unknown operation "_s + operation));
}

// Parsing both sides makes a comparison independent of key order and spacing. Text that is not a
// JSON object turns into an empty object without any error, so a typo in a literal shows up only
// as a mismatch.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

} // namespace

class TestVoiceSession : public QObject {
    Q_OBJECT

private slots:
    // The preferences are stored before the join because the room takes its options when it is
    // built. The call list also fixes the order inside the room: connect, then microphone, then
    // output device.
    void joinAsksTheBackendThenConnectsAndPublishes()
    {
        VoiceRig rig;
        rig.settings.setOutputDevice(u"speaker-2"_s);
        rig.settings.setInputDevice(u"mic-3"_s);
        rig.settings.setProcessing(AudioProcessing::echoCancellation, false);
        rig.join(u"v1"_s, u"Lounge"_s);

        // The extra parentheses around the braced list are needed: the preprocessor would
        // otherwise split the macro argument at the commas between the braces.
        QCOMPARE(rig.voiceRequests(), (QStringList{u"POST /voice/token"_s, u"POST /voice/join"_s}));
        QCOMPARE(rig.bodiesTo(u"/voice/token"_s).value(0), json(R"({"channel_id":"v1"})"));
        QCOMPARE(rig.bodiesTo(u"/voice/join"_s).value(0), json(R"({"channel_id":"v1"})"));
        QCOMPARE(rig.engine.rooms.size(), 1);
        FakeMediaRoom *room = rig.room();
        QCOMPARE(room->calls, (QStringList{u"connect ws://media.test:7880 tok-1"_s, u"mic on"_s, u"output speaker-2"_s}));
        QVERIFY(room->micEnabled);
        QCOMPARE(room->lastCapture->deviceId, std::optional<QString>(u"mic-3"_s));
        QVERIFY(room->lastCapture->noiseSuppression);
        // Only echo cancellation was switched off above, so the other four flags show the values
        // used when nothing is stored: the high-pass filter is off, the rest are on.
        QVERIFY(!room->lastCapture->echoCancellation);
        QVERIFY(room->lastCapture->autoGainControl);
        QVERIFY(!room->lastCapture->highPassFilter);
        QVERIFY(room->lastCapture->typingNoiseDetection);

        // The room is built with the call's fixed audio settings and the stored screen quality.
        const media::RoomOptions &options = room->options;
        QCOMPARE(options.audioPublish, (media::AudioPublishOptions{32000, true, true}));
        // The options the room was built with and the options the microphone was opened with must
        // agree, including the stored device mic-3.
        QCOMPARE(options.audioCapture, *room->lastCapture);
        QCOMPARE(options.camera, (media::VideoParameters{1280, 720, {30, 1700000}}));
        QCOMPARE(options.screenShareCapture.parameters, (media::VideoParameters{1920, 1080, {30, 4000000}}));
        QVERIFY(!options.screenShareCapture.sourceId);
        QVERIFY(options.adaptiveStream && options.dynacast && options.stopLocalTrackOnUnpublish);

        const VoiceSession &value = rig.session->value();
        QCOMPARE(value.channelId, std::optional<QString>(u"v1"_s));
        QCOMPARE(value.channelName, u"Lounge"_s);
        QVERIFY(value.connected && !value.muted && !value.deafened && !value.streaming);
        QVERIFY(!rig.session->joining());
        QCOMPARE(rig.cues, (QList<QUrl>{NotificationSoundService::voiceJoinSound}));
    }

    void joinFailureLeavesTheSessionIdle_data()
    {
        // The rows follow the join step by step: token request, join request, engine lookup, room
        // connect, microphone. Each row breaks one step, and the expected requests and room calls
        // end there, apart from the closing disconnect.
        QTest::addColumn<QString>("tokenAnswer");
        QTest::addColumn<int>("tokenStatus");
        QTest::addColumn<int>("joinStatus");
        QTest::addColumn<QString>("roomFailsOn");
        QTest::addColumn<bool>("engineMissing");
        QTest::addColumn<QString>("errorContains");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("roomCalls"); // empty: no room was made

        const QString ok = uR"({"token":"tok-1","url":"ws://media.test:7880"})"_s;
        const QStringList both{u"POST /voice/token"_s, u"POST /voice/join"_s};
        // An empty errorContains accepts every message, because each string contains the empty
        // string. The join status of 200 is never used in this row, since the join request is not
        // sent once the token is refused.
        QTest::newRow("token refused") << ok << 500 << 200 << QString() << false << QString()
                                       << QStringList{u"POST /voice/token"_s} << QStringList();
        QTest::newRow("token without address") << uR"({"token":"tok-1"})"_s << 200 << 200 << QString() << false
                                               << u"address"_s << QStringList{u"POST /voice/token"_s} << QStringList();
        // A token of the wrong JSON type is treated like a missing field: the error is the same as
        // for a missing address, and no join request follows.
        QTest::newRow("numeric token") << uR"({"token":5,"url":"ws://m"})"_s << 200 << 200 << QString() << false
                                       << u"address"_s << QStringList{u"POST /voice/token"_s} << QStringList();
        QTest::newRow("join refused") << ok << 200 << 403 << QString() << false << QString() << both << QStringList();
        // Both requests are expected here, so the engine is looked up only after the backend has
        // accepted the join.
        QTest::newRow("no media engine") << ok << 200 << 200 << QString() << true << u"not installed"_s << both
                                         << QStringList();
        // A room whose connect failed is still disconnected, so the cleanup does not depend on how
        // far the connection got.
        QTest::newRow("room refuses") << ok << 200 << 200 << u"connect"_s << false << u"boom"_s << both
                                      << QStringList{u"connect ws://media.test:7880 tok-1"_s, u"disconnect"_s};
        QTest::newRow("microphone fails") << ok << 200 << 200 << u"mic"_s << false << u"boom"_s << both
                                          << QStringList{u"connect ws://media.test:7880 tok-1"_s, u"mic on"_s,
                                                         u"disconnect"_s};
    }
    void joinFailureLeavesTheSessionIdle()
    {
        QFETCH(QString, tokenAnswer);
        QFETCH(int, tokenStatus);
        QFETCH(int, joinStatus);
        QFETCH(QString, roomFailsOn);
        QFETCH(bool, engineMissing);
        QFETCH(QString, errorContains);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, roomCalls);

        VoiceRig rig;
        rig.server.answers[u"POST /api/voice/token"_s] = tokenAnswer.toUtf8();
        rig.server.statuses[u"POST /api/voice/token"_s] = tokenStatus;
        rig.server.statuses[u"POST /api/voice/join"_s] = joinStatus;
        // The fault goes on the engine because the room does not exist until the join creates it.
        // Tests that need a fault later set failOn on the room itself.
        rig.engine.failOn = roomFailsOn;
        rig.engineMissing = engineMissing;

        QString error;
        try {
            rig.join();
            // QFAIL leaves the test function here, so the checks below normally run only after the
            // join has thrown.
            QFAIL("the join should have failed");
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(errorContains), qPrintable(error));
        QVERIFY(!rig.session->connected());
        QVERIFY(!rig.session->joining());
        QVERIFY(!rig.session->room());
        // A failed join is not a leave: the backend hears nothing more.
        QCOMPARE(rig.voiceRequests(), requests);
        if (roomCalls.isEmpty()) {
            QVERIFY(rig.engine.rooms.isEmpty());
        } else {
            QVERIFY(rig.room());
            // The room's disconnect may be recorded after the join has already thrown, so the list
            // is polled instead of being read once.
            QTRY_COMPARE(rig.room()->calls, roomCalls);
        }
        QVERIFY(rig.cues.isEmpty());

        // The next attempt is not blocked by the failed one.
        rig.server.answers[u"POST /api/voice/token"_s] = R"({"token":"tok-2","url":"ws://media.test:7880"})";
        // Every scripted fault is lifted on the same rig, so a success now shows that the session
        // kept no joining flag or half-made room from the first attempt.
        rig.server.statuses.clear();
        rig.engine.failOn.clear();
        rig.engineMissing = false;
        rig.join();
        QVERIFY(rig.session->connected());
    }

    // Both joins of v1 together may cause one token request and one room. A second room would show
    // that the running call had been torn down and rebuilt.
    void joiningTheSameChannelAgainChangesNothing()
    {
        VoiceRig rig;
        rig.join(u"v1"_s);
        rig.join(u"v1"_s);
        QCOMPARE(rig.engine.rooms.size(), 1);
        QCOMPARE(rig.server.requestsTo(u"/voice/token"_s), 1);

        // Another channel leaves the first room before joining.
        rig.join(u"v2"_s, u"Other"_s);
        QCOMPARE(rig.engine.rooms.size(), 2);
        // The first join accounts for requests 0 and 1 and the repeated one adds none, so mid(2)
        // begins with what the change to v2 caused. The leave must come before the new token
        // request.
        QCOMPARE(rig.voiceRequests().mid(2), (QStringList{u"POST /voice/leave"_s, u"POST /voice/token"_s,
                                                         u"POST /voice/join"_s}));
        QCOMPARE(rig.session->value().channelId, std::optional<QString>(u"v2"_s));
    }

    void muteAndDeafenInterplay_data()
    {
        // The columns keep the reported flags apart from their effect in the room: microphone is
        // what the others can hear of the user, othersHeard is whether bob is played to the user.
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("deafened");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("othersHeard");
        QTest::addColumn<QString>("lastState");

        QTest::newRow("mute") << QStringList{u"mute"_s} << true << false << false << true << uR"({"muted":true})"_s;
        QTest::newRow("mute, unmute") << QStringList{u"mute"_s, u"mute"_s} << false << false << true << true
                                      << uR"({"muted":false})"_s;
        QTest::newRow("deafen mutes") << QStringList{u"deafen"_s} << true << true << false << false
                                      << uR"({"deafened":true,"muted":true})"_s;
        QTest::newRow("deafen, undeafen") << QStringList{u"deafen"_s, u"deafen"_s} << false << false << true << true
                                          << uR"({"deafened":false,"muted":false})"_s;
        // Undeafening does not bring back an earlier mute. The steps give muted, then muted and
        // deafened, then neither, so the user who had muted first ends up with an open microphone.
        QTest::newRow("mute, deafen, undeafen unmutes")
            << QStringList{u"mute"_s, u"deafen"_s, u"deafen"_s} << false << false << true << true
            << uR"({"deafened":false,"muted":false})"_s;
        // Unmuting does not lift the deafening: the microphone opens while bob stays silent, and
        // the request names only the muted flag.
        QTest::newRow("deafened, then unmute") << QStringList{u"deafen"_s, u"mute"_s} << false << true << true << false
                                               << uR"({"muted":false})"_s;
    }
    void muteAndDeafenInterplay()
    {
        QFETCH(QStringList, operations);
        QFETCH(bool, muted);
        QFETCH(bool, deafened);
        QFETCH(bool, microphone);
        QFETCH(bool, othersHeard);
        QFETCH(QString, lastState);

        VoiceRig rig;
        rig.join();
        // bob is in the room before the first toggle, so the test sees playback change for someone
        // already present, not only for later arrivals.
        rig.room()->addParticipant(u"bob"_s);
        for (const QString &operation : operations)
            run(rig, operation);

        QCOMPARE(rig.session->muted(), muted);
        QCOMPARE(rig.session->deafened(), deafened);
        QCOMPARE(rig.room()->micEnabled, microphone);
        QCOMPARE(rig.room()->plays(u"bob"_s), othersHeard);
        QCOMPARE(rig.lastStateBody(), QJsonDocument::fromJson(lastState.toUtf8()).object());
        // One request per toggle: deafening changes two flags but must send them together, not as
        // two updates.
        QCOMPARE(rig.bodiesTo(u"/voice/state"_s).size(), operations.size());
    }

    void failedStateUpdateRestores_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("deafened");
        QTest::addColumn<bool>("microphone");

        QTest::newRow("mute") << QStringList() << u"mute"_s << false << false << true;
        // For a plain mute or unmute the rollback covers the microphone too: after a refused
        // unmute the session is still muted and the microphone is closed again.
        QTest::newRow("unmute") << QStringList{u"mute"_s} << u"mute"_s << true << false << false;
        // Track playback and the microphone are left as the failed attempt set them.
        QTest::newRow("deafen") << QStringList() << u"deafen"_s << false << false << false;
        QTest::newRow("undeafen") << QStringList{u"deafen"_s} << u"deafen"_s << true << true << true;
    }
    void failedStateUpdateRestores()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, failing);
        QFETCH(bool, muted);
        QFETCH(bool, deafened);
        QFETCH(bool, microphone);

        VoiceRig rig;
        rig.join();
        for (const QString &operation : before)
            run(rig, operation);
        // Refusals start only after the preparing toggles, which have to succeed to bring the
        // session into the state that is to be restored.
        rig.refuseStateUpdates();
        // awaitTask passes on what a task throws and nothing catches it here, so the toggle has to
        // deal with the refused update itself.
        run(rig, failing);
        QCOMPARE(rig.session->muted(), muted);
        QCOMPARE(rig.session->deafened(), deafened);
        QCOMPARE(rig.room()->micEnabled, microphone);
    }

    // With no room there is nothing to switch, so neither toggle may flip its flag or send a
    // request. A flag flipped here would claim a state that no call has.
    void togglesWithoutRoomDoNothing()
    {
        VoiceRig rig;
        awaitTask(rig.session->toggleMute());
        awaitTask(rig.session->toggleScreenShare());
        QVERIFY(!rig.session->muted());
        QVERIFY(!rig.session->streaming());
        QVERIFY(rig.voiceRequests().isEmpty());
    }

    void inputSwitchWhileMutedWaitsForUnmute()
    {
        VoiceRig rig;
        rig.join();
        run(rig, u"mute"_s);
        // The call count is kept so that the switch below can be shown to leave the room alone.
        // Reopening the microphone for the new device would make a muted user audible.
        const int callsBefore = int(rig.room()->calls.size());
        awaitTask(rig.session->switchAudioInput(u"usb-mic"_s));
        QCOMPARE(rig.room()->calls.size(), callsBefore);
        QVERIFY(!rig.room()->micEnabled);
        // The choice is stored at once even though the microphone stays closed; the unmute below
        // then opens usb-mic.
        QCOMPARE(rig.server.preferences.value(VoiceAudioSettings::inputKey), std::optional<QVariant>(u"usb-mic"_s));

        // The second mute toggle is the unmute.
        run(rig, u"mute"_s);
        QVERIFY(rig.room()->micEnabled);
        QCOMPARE(rig.room()->lastCapture->deviceId, std::optional<QString>(u"usb-mic"_s));

        // Unmuted, the switch reopens the microphone at once.
        awaitTask(rig.session->switchAudioInput(u"headset"_s));
        QCOMPARE(rig.room()->calls.last(), u"mic on"_s);
        QCOMPARE(rig.room()->lastCapture->deviceId, std::optional<QString>(u"headset"_s));
        // A processing change takes the same path as a device change: it is stored, and the open
        // microphone gets the new capture options without a mute and unmute in between.
        awaitTask(rig.session->applyAudioProcessing(AudioProcessing::noiseSuppression, false));
        QVERIFY(!rig.room()->lastCapture->noiseSuppression);
        QCOMPARE(rig.server.preferences.value(u"noise_suppression"_s), std::optional<QVariant>(false));
    }

    void outputSwitchRoutesTheRoom()
    {
        VoiceRig rig;
        // Without a room the switch only stores the choice.
        awaitTask(rig.session->switchAudioOutput(u"hdmi"_s));
        QCOMPARE(rig.server.preferences.value(VoiceAudioSettings::outputKey), std::optional<QVariant>(u"hdmi"_s));
        rig.join();
        rig.room()->failOn = u"output"_s; // errors are not the user's concern
        awaitTask(rig.session->switchAudioOutput(u"jack"_s));
        // The fake records a call even when it is told to fail it, so the attempt can be seen
        // here. The stored device stays jack although the room refused it.
        QCOMPARE(rig.room()->calls.last(), u"output jack"_s);
        QCOMPARE(rig.settings.outputDeviceId(), std::optional<QString>(u"jack"_s));
    }

    void personVolumeChangesLoudness_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<double>("gain"); // -1: untouched

        QTest::newRow("half") << 0.5 << 0.5 << true << 0.5;
        QTest::newRow("double") << 2.0 << 2.0 << true << 2.0;
        QTest::newRow("silence") << 0.0 << 0.0 << false << -1.0;
        // Requests are limited to the range 0.0 to 2.0 before they are stored: -0.4 becomes 0.0
        // here, and 3.5 becomes 2.0 in the next row.
        QTest::newRow("below range") << -0.4 << 0.0 << false << -1.0;
        QTest::newRow("above range") << 3.5 << 2.0 << true << 2.0;
    }
    void personVolumeChangesLoudness()
    {
        QFETCH(double, requested);
        QFETCH(double, stored);
        QFETCH(bool, plays);
        QFETCH(double, gain);

        VoiceRig rig;
        rig.join();
        rig.room()->addParticipant(u"bob"_s);
        // Drops any volume recorded when bob arrived. The fallback of -1 below then means that
        // setUserVolume itself sent no gain.
        rig.room()->volumes.clear();
        rig.session->setUserVolume(u"bob"_s, requested);
        QCOMPARE(rig.session->userVolume(u"bob"_s), stored);
        // A volume of zero stops playback and sends no gain of 0, which is why the silent rows
        // expect plays to be false and the gain to be untouched.
        QCOMPARE(rig.room()->plays(u"bob"_s), plays);
        QCOMPARE(rig.room()->volumes.value(u"bob"_s, -1.0), gain);
        // Nobody else is touched, and nothing of it goes to the backend.
        QVERIFY(rig.bodiesTo(u"/voice/state"_s).isEmpty());
    }

    void localMuteSilencesUntilLifted()
    {
        VoiceRig rig;
        rig.join();
        rig.room()->addParticipant(u"bob"_s);
        rig.session->setUserVolume(u"bob"_s, 0.5);
        rig.session->toggleUserLocalMute(u"bob"_s);
        QVERIFY(rig.session->userLocallyMuted(u"bob"_s));
        QVERIFY(!rig.room()->plays(u"bob"_s));
        // A new volume while muted is kept for later and does not make them heard.
        rig.session->setUserVolume(u"bob"_s, 1.5);
        QVERIFY(!rig.room()->plays(u"bob"_s));
        rig.session->toggleUserLocalMute(u"bob"_s);
        QVERIFY(rig.room()->plays(u"bob"_s));
        // The volume applied is the one set during the mute, 1.5, and not the 0.5 that was in
        // force when the mute began.
        QCOMPARE(rig.room()->volumes.value(u"bob"_s), 1.5);

        // Someone arriving later is heard at the volume chosen for them; deafened, not at all.
        rig.session->setUserVolume(u"carol"_s, 0.25);
        // carol's volume was set before she was in the room, so it is kept by identity and applied
        // on arrival.
        rig.room()->addParticipant(u"carol"_s);
        QCOMPARE(rig.room()->volumes.value(u"carol"_s), 0.25);
        run(rig, u"deafen"_s);
        rig.room()->addParticipant(u"dave"_s);
        QVERIFY(!rig.room()->plays(u"dave"_s));
        // Volumes outlive the session.
        awaitTask(rig.session->disconnect());
        QCOMPARE(rig.session->userVolume(u"carol"_s), 0.25);
    }

    void reconnectReannouncesTheVoiceState_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<QString>("state");

        // An empty state means that no state request is expected: a fresh join already stands for
        // unmuted, not deafened and not streaming.
        QTest::newRow("plain") << QStringList() << QStringList{u"POST /voice/join"_s} << QString();
        // The toggles send only what changed, but after a reconnect all three flags are sent,
        // because the join is announced anew and the earlier updates cannot be counted on.
        QTest::newRow("muted") << QStringList{u"mute"_s}
                               << QStringList{u"POST /voice/join"_s, u"PATCH /voice/state"_s}
                               << uR"({"muted":true,"deafened":false,"streaming":false})"_s;
        QTest::newRow("deafened") << QStringList{u"deafen"_s}
                                  << QStringList{u"POST /voice/join"_s, u"PATCH /voice/state"_s}
                                  << uR"({"muted":true,"deafened":true,"streaming":false})"_s;
    }
    void reconnectReannouncesTheVoiceState()
    {
        QFETCH(QStringList, operations);
        QFETCH(QStringList, announced);
        QFETCH(QString, state);

        VoiceRig rig;
        // The realtime connection has to be up first, or dropping the clients below would
        // interrupt nothing.
        QVERIFY(rig.server.connect());
        rig.join();
        for (const QString &operation : operations)
            run(rig, operation);
        const qsizetype before = rig.voiceRequests().size();

        rig.server.peer.dropClients();
        // The state must be reconnecting before the clock moves. A step taken earlier would come
        // before the wait it is meant to end.
        QTRY_COMPARE(rig.server.realtime->state(), RealtimeManager::ConnectionState::reconnecting);
        rig.server.clock.advance(std::chrono::seconds(1));
        QTRY_COMPARE(rig.server.realtime->state(), RealtimeManager::ConnectionState::connected);
        // The announcement follows the connected state and is sent asynchronously, so it is polled
        // for. Everything before the drop is cut off by mid.
        QTRY_COMPARE(rig.voiceRequests().mid(before), announced);
        QCOMPARE(rig.bodiesTo(u"/voice/join"_s).last(), json(R"({"channel_id":"v1"})"));
        if (!state.isEmpty())
            QCOMPARE(rig.lastStateBody(), QJsonDocument::fromJson(state.toUtf8()).object());

        // After leaving, a reconnect announces nothing.
        awaitTask(rig.session->disconnect());
        const qsizetype afterLeave = rig.voiceRequests().size();
        rig.server.peer.dropClients();
        QTRY_COMPARE(rig.server.realtime->state(), RealtimeManager::ConnectionState::reconnecting);
        rig.server.clock.advance(std::chrono::seconds(2));
        QTRY_COMPARE(rig.server.realtime->state(), RealtimeManager::ConnectionState::connected);
        // That nothing is sent cannot be polled for. The short wait runs the event loop so that a
        // wrong announcement would have time to reach the backend.
        QTest::qWait(50);
        QCOMPARE(rig.voiceRequests().size(), afterLeave);
    }

    void screenShareStartsWithTheStoredQuality()
    {
        VoiceRig rig;
        rig.settings.setScreenShareQuality({ScreenShareResolution::p1440, ScreenShareFrameRate::fps60});
        rig.join();
        awaitTask(rig.session->toggleScreenShare());
        QVERIFY(rig.session->streaming());
        const ScreenShareQuality quality{ScreenShareResolution::p1440, ScreenShareFrameRate::fps60};
        // The expected options come from the same builder functions, so this checks that the
        // stored quality reaches the room and not what the builders compute. The nullopt stands
        // for no chosen source.
        QCOMPARE(*rig.room()->shareCapture, buildScreenShareCaptureOptions(std::nullopt, quality));
        QCOMPARE(*rig.room()->sharePublish, buildScreenSharePublishOptions(quality));
        QCOMPARE(rig.lastStateBody(), json(R"({"streaming":true})"));

        // A quality change during the share waits for the next one.
        rig.settings.setScreenShareQuality({ScreenShareResolution::p720, ScreenShareFrameRate::fps15});
        // 2560 is the width for p1440, so the running share keeps its size although p720 is now
        // stored.
        QCOMPARE(rig.room()->shareCapture->parameters.width, 2560);
        awaitTask(rig.session->toggleScreenShare());
        QVERIFY(!rig.session->streaming());
        QCOMPARE(rig.room()->calls.last(), u"disableShare"_s);
        QCOMPARE(rig.lastStateBody(), json(R"({"streaming":false})"));
    }

    void screenShareFailureNamesPermissionProblems_data()
    {
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<bool>("permission");

        // Each of the first three rows contains a different telling word: permission, denied or
        // screencapture. The changed letter case in them shows that the match ignores case.
        QTest::newRow("permission") << u"Permission to record the screen was refused"_s << true;
        QTest::newRow("denied, upper case") << u"Access DENIED"_s << true;
        QTest::newRow("screencapture, mixed case") << u"ScreenCapture kit unavailable"_s << true;
        QTest::newRow("anything else") << u"encoder crashed"_s << false;
    }
    void screenShareFailureNamesPermissionProblems()
    {
        QFETCH(QString, engineText);
        QFETCH(bool, permission);

        VoiceRig rig;
        rig.join();
        rig.room()->failOn = u"publishShare"_s;
        rig.room()->failText = engineText;
        QString caught;
        bool permissionCaught = false;
        try {
            awaitTask(rig.session->toggleScreenShare());
        } catch (const ScreenSharePermissionException &e) {
            permissionCaught = true;
            caught = QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            caught = QString::fromUtf8(e.what());
        }
        QCOMPARE(permissionCaught, permission);
        // The permission error carries its type name as text and hides the engine's wording, while
        // any other failure passes the engine's text through unchanged.
        QCOMPARE(caught, permission ? u"ScreenSharePermissionException"_s : engineText);
        QVERIFY(!rig.session->streaming());
        // A half-started share is taken down again, and the backend hears nothing of it.
        QCOMPARE(rig.room()->calls.last(), u"disableShare"_s);
        QVERIFY(rig.bodiesTo(u"/voice/state"_s).isEmpty());
    }

    void disconnectLeavesAndForgets()
    {
        VoiceRig rig;
        rig.join();
        awaitTask(rig.session->toggleScreenShare());
        // Setting these fields does not notify the session. The speakers are picked up through the
        // room change that addParticipant causes, and the level when sampleLevel reads it.
        rig.room()->speakers = {u"bob"_s};
        rig.room()->level = 0.6;
        rig.room()->addParticipant(u"bob"_s);
        rig.session->sampleLevel();
        QCOMPARE(rig.session->activeSpeakers(), QStringList{u"bob"_s});
        QCOMPARE(rig.session->audioLevel(), 0.6);
        // A QPointer becomes null when the room is destroyed, so the checks after the disconnect
        // do not touch a deleted object.
        QPointer<FakeMediaRoom> room = rig.room();

        awaitTask(rig.session->disconnect());
        // If the room still exists, its last two calls must be these, in this order: the share is
        // taken down while the room is still connected.
        QVERIFY(room.isNull() || room->calls.mid(room->calls.size() - 2)
                                     == (QStringList{u"disableShare"_s, u"disconnect"_s}));
        // The room may be deleted only once control is back in the event loop, which QTRY_VERIFY
        // keeps running.
        QTRY_VERIFY(room.isNull());
        QCOMPARE(rig.voiceRequests().last(), u"POST /voice/leave"_s);
        QCOMPARE(rig.session->value(), VoiceSession{});
        QVERIFY(rig.session->activeSpeakers().isEmpty());
        QCOMPARE(rig.session->audioLevel(), 0.0);

        // A refused leave changes nothing for the user.
        rig.join();
        rig.server.statuses[u"POST /api/voice/leave"_s] = 500;
        awaitTask(rig.session->disconnect());
        QVERIFY(!rig.session->connected());
    }

    void roomEndedByTheServerEndsTheSession()
    {
        VoiceRig rig;
        rig.join();
        // The test emits the room's own signal in place of a server. The session must also send
        // the leave, since the backend still lists the user in the channel.
        emit rig.room()->disconnected(u"server shut down"_s);
        QTRY_VERIFY(!rig.session->connected());
        QTRY_COMPARE(rig.voiceRequests().last(), u"POST /voice/leave"_s);
        QCOMPARE(rig.session->value(), VoiceSession{});
    }

    void levelDecaysBetweenWords_data()
    {
        QTest::addColumn<QList<double>>("readings");
        QTest::addColumn<double>("shown");

        QTest::newRow("speaking") << QList<double>{0.4} << 0.4;
        QTest::newRow("above one") << QList<double>{1.7} << 1.0;
        // Without new sound each sample keeps four fifths of the level shown before: 0.5 becomes
        // 0.4, and one more sample gives 0.32.
        QTest::newRow("falls away") << QList<double>{0.5, 0.0} << 0.4;
        QTest::newRow("falls further") << QList<double>{0.5, 0.0, 0.0} << 0.32;
        // One step of decay would leave 0.004, which is shown as 0.0 so that the level comes to
        // rest and does not shrink for ever.
        QTest::newRow("below the floor") << QList<double>{0.005, 0.0} << 0.0;
        QTest::newRow("a reading at the floor is silence") << QList<double>{0.001} << 0.0;
    }
    void levelDecaysBetweenWords()
    {
        QFETCH(QList<double>, readings);
        QFETCH(double, shown);

        VoiceRig rig;
        rig.join();
        for (double reading : readings) {
            rig.room()->level = reading;
            rig.session->sampleLevel();
        }
        // Repeated multiplication does not hit 0.32 exactly in binary. The fixed tolerance also
        // works for the rows that expect 0.0, where a relative one would not.
        QVERIFY2(qAbs(rig.session->audioLevel() - shown) < 1e-9, qPrintable(QString::number(rig.session->audioLevel())));
    }

    void roomChangesPublishSpeakersAndCues()
    {
        VoiceRig rig;
        rig.join();
        rig.room()->addParticipant(u"bob"_s);
        // Removes the cue of the user's own join, so that only cues for other people are counted
        // from here on.
        rig.cues.clear();
        // Without a view, no cues; the speakers are still published for the channel list.
        rig.room()->speakers = {u"bob"_s};
        rig.room()->addParticipant(u"carol"_s);
        QCOMPARE(rig.session->activeSpeakers(), QStringList{u"bob"_s});
        QVERIFY(rig.cues.isEmpty());

        rig.session->attachView();
        // One leaves and another joins in the same change: both cues.
        rig.room()->participants.removeIf([](const media::RemoteParticipant &p) { return p.identity == u"bob"_s; });
        // bob was taken straight out of the list, which notifies nobody. The session therefore
        // sees his leaving and dave's arrival as one change, and plays the join sound first.
        rig.room()->addParticipant(u"dave"_s);
        QCOMPARE(rig.cues, (QList<QUrl>{NotificationSoundService::voiceJoinSound, NotificationSoundService::voiceLeaveSound}));
        rig.cues.clear();
        rig.session->detachView();
        rig.room()->removeParticipant(u"dave"_s);
        QVERIFY(rig.cues.isEmpty());
    }
};

// The guiless main creates a core application without a display, which still gives the event loop
// that the tasks and QTRY macros need. The moc output is included below because the Q_OBJECT class
// lives in a source file.
QTEST_GUILESS_MAIN(TestVoiceSession)
#include "tst_voice_session.moc"

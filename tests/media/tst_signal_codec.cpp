// The signalling codec against bytes made by the media server's own message classes
// (signal_fixtures.json, written by make_signal_fixtures.cjs): what we send must be what the
// server's library writes, and what it writes must read back field by field.
#include "signal_codec.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using namespace media::signal;

namespace {

// Goes into the requests and is also expected back from the answer fixture, so it has to agree
// with the fixtures to the byte, line endings included.
const QString kSdp = QStringLiteral(
    "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n");
// The candidate line, its section name and its section index; the trickle request sends it and the
// trickle response has to give it back.
const IceCandidate kCandidate{QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40123 typ host"),
                              QStringLiteral("0"), 0};

// Reads the file on the first call and hands out the same object afterwards. A file that is not
// valid JSON gives an empty object, so the first lookup in fixture() stops the run.
QJsonObject fixtures()
{
    static const QJsonObject all = [] {
        QFile file(QStringLiteral(MEDIA_TEST_DIR "/signal_fixtures.json"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("signal_fixtures.json is missing");
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return all;
}

// The messages are stored as base64 text, by group and name. A missing group or name ends the run
// at once, so a misspelt name cannot pass for an empty message.
QByteArray fixture(const char *group, const QString &name)
{
    const QJsonValue value = fixtures().value(QLatin1String(group)).toObject().value(name);
    if (!value.isString())
        qFatal("no fixture %s/%s", group, qPrintable(name));
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// Returns the message by value. Callers that keep a part of it in a variable copy that part, since
// the whole is gone at the end of the statement.
livekit::SignalResponse response(const QString &name)
{
    const auto decoded = decodeResponse(fixture("responses", name));
    if (!decoded)
        qFatal("fixture %s does not decode", qPrintable(name));
    return *decoded;
}

QString str(const std::string &text)
{
    return QString::fromStdString(text);
}

// The values have to mirror those the joinRequest fixtures were made from: a change here without
// new fixtures breaks the byte comparison. The signalAddresses test uses the same parameters, but
// compares them only with the codec's own output.
JoinParameters fixtureJoin()
{
    JoinParameters parameters;
    parameters.clientVersion = QStringLiteral("1.14.0");
    livekit::SessionDescription offer;
    offer.set_type("offer");
    offer.set_sdp(kSdp.toStdString());
    offer.set_id(1);
    parameters.publisherOffer = offer;
    // The join takes the track description itself, so it is lifted out of the signal request that
    // would otherwise carry it. Both ways of announcing a microphone are thus built by the same
    // function.
    parameters.addTracks << addAudioTrackRequest(QStringLiteral("mic-1"), QStringLiteral("microphone"), false, true, true)
                                .add_track();
    return parameters;
}

} // namespace

class SignalCodecTest : public QObject {
    Q_OBJECT

private slots:
    void requestsMatchServerLibrary_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QByteArray>("encoded");
        // The name is both the row's label and the key of the fixture, so the two cannot drift
        // apart. Encoding happens here, while the table is built; the test itself only compares
        // bytes.
        const auto row = [](const char *name, const livekit::SignalRequest &request) {
            QTest::newRow(name) << QString::fromLatin1(name) << encode(request);
        };
        row("offer", offerRequest(kSdp, 3));
        row("answer", answerRequest(kSdp, 7));
        row("trickle", trickleRequest(kCandidate, livekit::PUBLISHER));
        // An empty candidate is the end of gathering, sent as the final flag alone.
        row("trickleFinal", trickleRequest(IceCandidate{}, livekit::SUBSCRIBER));
        // This row and the next have opposite values for all three flags, so a flag that is
        // ignored or stuck at one value shows up in one of them.
        row("addTrack", addAudioTrackRequest(QStringLiteral("mic-1"), QStringLiteral("microphone"), false, true, true));
        row("addTrackNoDtxNoRed",
            addAudioTrackRequest(QStringLiteral("mic-2"), QStringLiteral("microphone"), true, false, false));
        row("mute", muteRequest(QStringLiteral("TR_mine"), true));
        row("leave", leaveRequest());
        // The timestamp is larger than 32 bits can hold (4294967295), so a narrowing on the way
        // would change the bytes.
        row("pingReq", pingRequest(1700000000123, 42));
    }

    void requestsMatchServerLibrary()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QByteArray, encoded);
        // Compares the encoded bytes, not the decoded fields, so an extra field or a different
        // field order fails too. Hex keeps a mismatch readable in the log.
        QCOMPARE(encoded.toHex(), fixture("requests", fixtureName).toHex());
    }

    void joinRequestMatchesServerLibrary()
    {
        const JoinParameters parameters = fixtureJoin();
        const std::string plain = joinRequest(parameters).SerializeAsString();
        QCOMPARE(QByteArray(plain.data(), qsizetype(plain.size())).toHex(), fixture("joinRequest", QStringLiteral("plain")).toHex());
        const QByteArray wrapped = wrappedJoinRequest(joinRequest(parameters));
        // The wrapped form is text already and is compared as it stands; fixture() would decode it
        // from base64 first.
        QCOMPARE(wrapped, fixtures().value(QStringLiteral("joinRequest")).toObject().value(QStringLiteral("wrapped")).toString().toLatin1());
    }

    void signalAddresses_data()
    {
        QTest::addColumn<QUrl>("server");
        QTest::addColumn<QString>("v1");
        QTest::addColumn<QString>("legacy");
        QTest::newRow("ws") << QUrl(QStringLiteral("ws://127.0.0.1:7880")) << QStringLiteral("ws://127.0.0.1:7880/rtc/v1")
                            << QStringLiteral("ws://127.0.0.1:7880/rtc");
        // The slash at the end of the address must not be doubled: "/" becomes "/rtc/v1", not
        // "//rtc/v1".
        QTest::newRow("http becomes ws") << QUrl(QStringLiteral("http://media.local:7880/"))
                                         << QStringLiteral("ws://media.local:7880/rtc/v1") << QStringLiteral("ws://media.local:7880/rtc");
        // The path of the address stays in front of "/rtc", while its own query is dropped: x=1
        // must not turn up beside the join request, which the count of query items checks.
        QTest::newRow("https becomes wss, prefix kept")
            << QUrl(QStringLiteral("https://example.org/livekit?x=1")) << QStringLiteral("wss://example.org/livekit/rtc/v1")
            << QStringLiteral("wss://example.org/livekit/rtc");
    }

    void signalAddresses()
    {
        QFETCH(QUrl, server);
        QFETCH(QString, v1);
        QFETCH(QString, legacy);
        const JoinParameters parameters = fixtureJoin();
        const QUrl url = signalUrl(server, parameters);
        QCOMPARE(url.adjusted(QUrl::RemoveQuery).toString(), v1);
        // The join request travels in the query, and nothing else: the token goes in a header.
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems().size(), 1);
        // The value is read back out of the finished address, so the wrapped request also has to
        // survive being put into a query.
        QCOMPARE(query.queryItemValue(QStringLiteral("join_request")).toLatin1(), wrappedJoinRequest(joinRequest(parameters)));
        // The older address spells its settings out as separate query items instead of one packed
        // request. The token has to stay out of this query as well.
        const QUrl old = legacySignalUrl(server, parameters);
        QCOMPARE(old.adjusted(QUrl::RemoveQuery).toString(), legacy);
        const QUrlQuery oldQuery(old);
        QCOMPARE(oldQuery.queryItemValue(QStringLiteral("protocol")), QStringLiteral("17"));
        QCOMPARE(oldQuery.queryItemValue(QStringLiteral("auto_subscribe")), QStringLiteral("1"));
        QVERIFY(!oldQuery.hasQueryItem(QStringLiteral("access_token")));
    }

    void everyServerMessageDecodes_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<int>("messageCase");
        using R = livekit::SignalResponse;
        // The cases are stored as int, so that the enum needs no registration with Qt's meta-type
        // system to be a column.
        QTest::newRow("join") << QStringLiteral("join") << int(R::kJoin);
        QTest::newRow("answer") << QStringLiteral("answer") << int(R::kAnswer);
        QTest::newRow("offer") << QStringLiteral("offer") << int(R::kOffer);
        QTest::newRow("trickle") << QStringLiteral("trickle") << int(R::kTrickle);
        QTest::newRow("update") << QStringLiteral("update") << int(R::kUpdate);
        QTest::newRow("trackPublished") << QStringLiteral("trackPublished") << int(R::kTrackPublished);
        QTest::newRow("trackUnpublished") << QStringLiteral("trackUnpublished") << int(R::kTrackUnpublished);
        QTest::newRow("speakersChanged") << QStringLiteral("speakersChanged") << int(R::kSpeakersChanged);
        QTest::newRow("leave") << QStringLiteral("leave") << int(R::kLeave);
        QTest::newRow("pongResp") << QStringLiteral("pongResp") << int(R::kPongResp);
        QTest::newRow("mediaSections") << QStringLiteral("mediaSections") << int(R::kMediaSectionsRequirement);
        // A message this client does not know parses to no case rather than failing.
        QTest::newRow("roomUpdate") << QStringLiteral("roomUpdate") << int(R::MESSAGE_NOT_SET);
    }

    void everyServerMessageDecodes()
    {
        QFETCH(QString, fixtureName);
        QFETCH(int, messageCase);
        // message_case() tells which one of the alternative messages the response holds. The
        // fields inside are checked in joinResponseFields and eventFields.
        QCOMPARE(int(response(fixtureName).message_case()), messageCase);
    }

    void joinResponseFields()
    {
        const livekit::JoinResponse join = response(QStringLiteral("join")).join();
        QCOMPARE(str(join.room().sid()), QStringLiteral("RM_voice"));
        QCOMPARE(str(join.room().name()), QStringLiteral("voice-9"));
        QCOMPARE(str(join.participant().identity()), QStringLiteral("user-1"));
        QCOMPARE(str(join.participant().sid()), QStringLiteral("PA_alice"));
        QVERIFY(join.participant().permission().can_publish());
        QCOMPARE(join.ping_interval(), 5);
        QCOMPARE(join.ping_timeout(), 15);
        // False is also what an absent field reads as, so this shows only that the field is not
        // set to true.
        QVERIFY(!join.subscriber_primary());
        // A failed QCOMPARE leaves the test method, so checking the size first keeps the indexing
        // below within range.
        QCOMPARE(join.other_participants_size(), 1);
        const livekit::ParticipantInfo &bob = join.other_participants(0);
        QCOMPARE(str(bob.identity()), QStringLiteral("user-2"));
        QCOMPARE(str(bob.name()), QStringLiteral("bob"));
        QCOMPARE(bob.state(), livekit::ParticipantInfo::ACTIVE);
        // Two tracks of different kinds, a muted microphone and a screen share, so that type and
        // source are each seen with two values.
        QCOMPARE(bob.tracks_size(), 2);
        QCOMPARE(str(bob.tracks(0).sid()), QStringLiteral("TR_bobmic"));
        QCOMPARE(bob.tracks(0).type(), livekit::AUDIO);
        QCOMPARE(bob.tracks(0).source(), livekit::MICROPHONE);
        QVERIFY(bob.tracks(0).muted());
        QCOMPARE(str(bob.tracks(0).mid()), QStringLiteral("1"));
        QCOMPARE(bob.tracks(1).source(), livekit::SCREEN_SHARE);
        QCOMPARE(bob.tracks(1).type(), livekit::VIDEO);
    }

    void eventFields()
    {
        const livekit::ParticipantUpdate update = response(QStringLiteral("update")).update();
        QCOMPARE(update.participants_size(), 2);
        QCOMPARE(update.participants(0).state(), livekit::ParticipantInfo::DISCONNECTED);
        QCOMPARE(str(update.participants(1).identity()), QStringLiteral("user-3"));

        const livekit::SpeakersChanged speakers = response(QStringLiteral("speakersChanged")).speakers_changed();
        QCOMPARE(speakers.speakers_size(), 2);
        QCOMPARE(str(speakers.speakers(0).sid()), QStringLiteral("PA_bob"));
        // One half has an exact binary form, so no rounding enters the comparison.
        QCOMPARE(speakers.speakers(0).level(), 0.5f);
        QVERIFY(speakers.speakers(0).active());
        QVERIFY(!speakers.speakers(1).active());

        const livekit::TrackPublishedResponse published = response(QStringLiteral("trackPublished")).track_published();
        QCOMPARE(str(published.cid()), QStringLiteral("mic-1"));
        QCOMPARE(str(published.track().sid()), QStringLiteral("TR_mine"));

        const livekit::SessionDescription answer = response(QStringLiteral("answer")).answer();
        QCOMPARE(str(answer.type()), QStringLiteral("answer"));
        QCOMPARE(str(answer.sdp()), kSdp);
        QCOMPARE(answer.id(), 3u);

        const livekit::TrickleRequest trickle = response(QStringLiteral("trickle")).trickle();
        QCOMPARE(trickle.target(), livekit::PUBLISHER);
        // The candidate travels as JSON text inside the message. Comparing optionals lets a failed
        // parse show as a mismatch instead of reading an empty optional.
        QCOMPARE(candidateFromJson(str(trickle.candidateinit())), std::optional<IceCandidate>(kCandidate));

        const livekit::LeaveRequest leave = response(QStringLiteral("leave")).leave();
        QCOMPARE(leave.action(), livekit::LeaveRequest::RECONNECT);
        QCOMPARE(leave.reason(), 2);

        QCOMPARE(response(QStringLiteral("pongResp")).pong_resp().last_ping_timestamp(), 1700000000123);
        QCOMPARE(response(QStringLiteral("mediaSections")).media_sections_requirement().num_audios(), 2u);
    }

    // For the rows that are not valid, the line and the index are mere fillers: the test returns
    // before it looks at them.
    void candidateJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("mLine");
        QTest::newRow("browser form") << QStringLiteral(R"({"candidate":"candidate:9 1 udp 1 127.0.0.1 5000 typ host","sdpMid":"1","sdpMLineIndex":1})")
                                      << true << QStringLiteral("candidate:9 1 udp 1 127.0.0.1 5000 typ host") << 1;
        // The "a=" that the line carries inside a session description is removed, and a missing
        // sdpMid does not make the candidate invalid.
        QTest::newRow("with a= prefix") << QStringLiteral(R"({"candidate":"a=candidate:9 1 udp 1 127.0.0.1 5000 typ host","sdpMLineIndex":0})")
                                        << true << QStringLiteral("candidate:9 1 udp 1 127.0.0.1 5000 typ host") << 0;
        // An empty candidate is a valid message, unlike a missing key two rows below. The index is
        // absent here and reads as 0.
        QTest::newRow("end of candidates") << QStringLiteral(R"({"candidate":"","sdpMid":"0"})") << true << QString() << 0;
        QTest::newRow("not json") << QStringLiteral("candidate:9") << false << QString() << 0;
        QTest::newRow("no candidate key") << QStringLiteral(R"({"sdpMid":"0"})") << false << QString() << 0;
    }

    void candidateJson()
    {
        QFETCH(QString, json);
        QFETCH(bool, valid);
        QFETCH(QString, line);
        QFETCH(int, mLine);
        const auto candidate = candidateFromJson(json);
        QCOMPARE(candidate.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(candidate->candidate, line);
        QCOMPARE(candidate->sdpMLineIndex, mLine);
        // Writing the candidate and reading it again must give an equal one, also for the row that
        // came without an sdpMid.
        QCOMPARE(candidateFromJson(candidateToJson(*candidate)), candidate);
    }

    void candidateWithoutSectionNameGoesByIndex()
    {
        const QJsonObject sent = QJsonDocument::fromJson(
            candidateToJson(IceCandidate{QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40306 typ host"), QString(), 2})
                .toUtf8()).object();
        // isNull() is false for a key that is absent, so sdpMid has to be there with the value
        // null. An empty string would name a section instead of leaving the choice to the index.
        QVERIFY(sent.value(QStringLiteral("sdpMid")).isNull());
        // The default of -1 makes a missing or non-numeric index fail, where a plain toInt() would
        // give 0.
        QCOMPARE(sent.value(QStringLiteral("sdpMLineIndex")).toInt(-1), 2);
        const QJsonObject named = QJsonDocument::fromJson(
            candidateToJson(IceCandidate{QStringLiteral("candidate:1"), QStringLiteral("audio0"), 0}).toUtf8()).object();
        QCOMPARE(named.value(QStringLiteral("sdpMid")).toString(), QStringLiteral("audio0"));
    }

    void garbageIsNoResponse()
    {
        // A text frame or a truncated message must not be mistaken for an empty response.
        QVERIFY(!decodeResponse(QByteArray("\x0a\xff\xff\xff", 4)));
        // The whole fixture decodes in the "join" row above, so a refusal here is due to the five
        // missing bytes alone.
        QByteArray join = fixture("responses", QStringLiteral("join"));
        join.chop(5);
        QVERIFY(!decodeResponse(join));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(SignalCodecTest)
#include "tst_signal_codec.moc"

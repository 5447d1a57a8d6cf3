/*
 * Turns typed calls into protobuf signalling requests, reads responses back, and builds the two
 * socket addresses a join can use. A request builder fills one message and leaves sending to the
 * caller; encode() and decodeResponse() are the byte boundary. For a join, JoinParameters go
 * through joinRequest() and wrappedJoinRequest() into the query of signalUrl(), while
 * legacySignalUrl() spells out a subset of them as plain query items. No state is kept between
 * calls.
 */
#include "signal_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUrlQuery>

namespace media::signal {
namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Offer and answer share one message type; the mutable_ accessor called decides which of the two
// the request carries, and the type text has to agree with it. The id lets the reply be matched to
// this description: WebRtcRoom looks its answers up by it.
livekit::SignalRequest descriptionRequest(bool offer, const QString &sdp, quint32 id)
{
    livekit::SignalRequest request;
    livekit::SessionDescription *description = offer ? request.mutable_offer() : request.mutable_answer();
    description->set_type(offer ? "offer" : "answer");
    description->set_sdp(utf8(sdp));
    description->set_id(id);
    return request;
}

// ws(s) for the socket whatever scheme the server's address was given with; the path keeps any
// prefix the server is mounted under.
QUrl socketBase(const QUrl &serverUrl, const QString &suffix)
{
    QUrl url = serverUrl;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        url.setScheme(QStringLiteral("wss"));
    else
        url.setScheme(QStringLiteral("ws"));
    // Trailing slashes go so that the suffix does not produce a double one: "/a/" plus "/rtc"
    // becomes "/a/rtc", and a bare "/" becomes "/rtc".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + suffix);
    // Null strings remove the query and fragment altogether; what the server address had there is
    // dropped, and the callers set their own query afterwards.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace

QString candidateToJson(const IceCandidate &candidate)
{
    // In the key order browsers write (QJsonObject would sort the keys).
    const auto quoted = [](const QString &value) {
        // A one-element array borrows Qt's JSON escaping for a single string: abc becomes ["abc"],
        // 7 bytes, and the 5 bytes from index 1 are "abc" with its quotes.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    // Without a known section name only the index goes out: a wrong name is refused outright.
    const QString mid = candidate.sdpMid.isEmpty() ? QStringLiteral("null") : quoted(candidate.sdpMid);
    // One arg() call with three strings substitutes in a single pass, so a "%2" inside the
    // candidate text is left as it is; chained calls would replace it.
    return QStringLiteral("{\"candidate\":%1,\"sdpMid\":%2,\"sdpMLineIndex\":%3}")
        .arg(quoted(candidate.candidate), mid, QString::number(candidate.sdpMLineIndex));
}

std::optional<IceCandidate> candidateFromJson(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue line = object.value(QStringLiteral("candidate"));
    if (!line.isString())
        return std::nullopt;
    IceCandidate candidate;
    candidate.candidate = line.toString();
    // Accepts the SDP attribute form too: "a=candidate:1" is stored as "candidate:1".
    if (candidate.candidate.startsWith(QLatin1String("a=")))
        candidate.candidate.remove(0, 2);
    // A null or missing sdpMid becomes an empty string, which candidateToJson() writes as null
    // again; a missing index counts as 0.
    candidate.sdpMid = object.value(QStringLiteral("sdpMid")).toString();
    candidate.sdpMLineIndex = object.value(QStringLiteral("sdpMLineIndex")).toInt(0);
    return candidate;
}

QByteArray encode(const livekit::SignalRequest &request)
{
    // Serialized protobuf can contain zero bytes, so the length is passed along instead of relying
    // on a terminator; QByteArray copies the data before the string goes away.
    const std::string bytes = request.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::optional<livekit::SignalResponse> decodeResponse(const QByteArray &bytes)
{
    livekit::SignalResponse response;
    // Only malformed bytes are refused. Zero bytes parse as a message with no case set, so callers
    // still have to look at message_case().
    if (!response.ParseFromArray(bytes.constData(), int(bytes.size())))
        return std::nullopt;
    return response;
}

livekit::SignalRequest offerRequest(const QString &sdp, quint32 id)
{
    return descriptionRequest(true, sdp, id);
}

livekit::SignalRequest answerRequest(const QString &sdp, quint32 id)
{
    return descriptionRequest(false, sdp, id);
}

livekit::SignalRequest trickleRequest(const IceCandidate &candidate, livekit::SignalTarget target)
{
    livekit::SignalRequest request;
    livekit::TrickleRequest *trickle = request.mutable_trickle();
    // An empty candidate line marks the end of gathering: only the final flag and the target go
    // out, without any JSON.
    if (candidate.candidate.isEmpty())
        trickle->set_final(true);
    else
        trickle->set_candidateinit(utf8(candidateToJson(candidate)));
    trickle->set_target(target);
    return request;
}

livekit::SignalRequest addAudioTrackRequest(const QString &cid, const QString &name, bool muted, bool dtx, bool red)
{
    livekit::SignalRequest request;
    livekit::AddTrackRequest *track = request.mutable_add_track();
    track->set_cid(utf8(cid));
    track->set_name(utf8(name));
    track->set_type(livekit::AUDIO);
    track->set_source(livekit::MICROPHONE);
    track->set_muted(muted);
    // The wire flags are negative: dtx = true is sent as disable_dtx = false, and red likewise.
    track->set_disable_dtx(!dtx);
    track->set_disable_red(!red);
    return request;
}

livekit::SignalRequest addScreenShareTrackRequest(const QString &cid, const QString &name,
                                                  const QList<VideoLayerInfo> &layers)
{
    livekit::SignalRequest request;
    livekit::AddTrackRequest *track = request.mutable_add_track();
    track->set_cid(utf8(cid));
    track->set_name(utf8(name));
    track->set_type(livekit::VIDEO);
    track->set_source(livekit::SCREEN_SHARE);
    // The track's own size is that of the top layer; without layers it stays unset and no layer is
    // listed.
    if (!layers.isEmpty()) {
        track->set_width(uint32_t(layers.first().width));
        track->set_height(uint32_t(layers.first().height));
    }
    // Best first: the top layer is HIGH, a second one LOW, a middle one (of three) MEDIUM.
    for (qsizetype i = 0; i < layers.size() && i < 3; ++i) {
        // Index 0 is tested before last, so a single layer is HIGH although it is also the last.
        // With two, index 1 is last and becomes LOW; with three, index 1 is MEDIUM and index 2
        // LOW.
        const bool last = i == layers.size() - 1;
        livekit::VideoLayer *layer = track->add_layers();
        layer->set_quality(i == 0 ? livekit::HIGH : last ? livekit::LOW : livekit::MEDIUM);
        layer->set_width(uint32_t(layers.at(i).width));
        layer->set_height(uint32_t(layers.at(i).height));
        layer->set_bitrate(uint32_t(layers.at(i).bitrate));
    }
    return request;
}

livekit::SignalRequest trackSizeRequest(const QString &trackSid, int width, int height)
{
    livekit::SignalRequest request;
    livekit::UpdateTrackSettings *settings = request.mutable_track_setting();
    settings->add_track_sids(utf8(trackSid));
    settings->set_quality(livekit::HIGH);
    // Clamped before the cast: -1 would otherwise wrap to 4294967295.
    settings->set_width(uint32_t(std::max(0, width)));
    settings->set_height(uint32_t(std::max(0, height)));
    return request;
}

livekit::SignalRequest muteRequest(const QString &trackSid, bool muted)
{
    livekit::SignalRequest request;
    request.mutable_mute()->set_sid(utf8(trackSid));
    request.mutable_mute()->set_muted(muted);
    return request;
}

livekit::SignalRequest leaveRequest()
{
    livekit::SignalRequest request;
    livekit::LeaveRequest *leave = request.mutable_leave();
    leave->set_reason(1); // the client initiated it
    leave->set_action(livekit::LeaveRequest::DISCONNECT);
    return request;
}

livekit::SignalRequest pingRequest(qint64 timestampMs, qint64 rttMs)
{
    livekit::SignalRequest request;
    request.mutable_ping_req()->set_timestamp(timestampMs);
    request.mutable_ping_req()->set_rtt(rttMs);
    return request;
}

livekit::JoinRequest joinRequest(const JoinParameters &parameters)
{
    livekit::JoinRequest request;
    livekit::ClientInfo *client = request.mutable_client_info();
    client->set_sdk(livekit::ClientInfo::CPP);
    client->set_version(utf8(parameters.clientVersion));
    client->set_protocol(kProtocolVersion);
    client->set_os("linux");
    client->set_client_protocol(kClientProtocol);
    request.mutable_connection_settings()->set_auto_subscribe(parameters.autoSubscribe);
    request.mutable_connection_settings()->set_adaptive_stream(parameters.adaptiveStream);
    for (const livekit::AddTrackRequest &track : parameters.addTracks)
        *request.add_add_track_requests() = track;
    // Calling mutable_publisher_offer() alone would mark the field as present, so it is touched
    // only when there is an offer.
    if (parameters.publisherOffer)
        *request.mutable_publisher_offer() = *parameters.publisherOffer;
    return request;
}

QByteArray wrappedJoinRequest(const livekit::JoinRequest &request)
{
    livekit::WrappedJoinRequest wrapped;
    wrapped.set_compression(livekit::WrappedJoinRequest::NONE);
    wrapped.set_join_request(request.SerializeAsString());
    // The URL-safe alphabet avoids "+" and "/", and "=" goes with the padding; these have meanings
    // of their own in an address. Without padding, 4 bytes take 6 characters instead of 8.
    const std::string bytes = wrapped.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QUrl signalUrl(const QUrl &serverUrl, const JoinParameters &parameters)
{
    QUrl url = socketBase(serverUrl, QStringLiteral("/rtc/v1"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("join_request"),
                       QString::fromLatin1(wrappedJoinRequest(joinRequest(parameters))));
    url.setQuery(query);
    return url;
}

// These items have no place for publisherOffer or addTracks. After joining this way
// WebRtcRoom::connect() sends its offer as a message of its own.
QUrl legacySignalUrl(const QUrl &serverUrl, const JoinParameters &parameters)
{
    QUrl url = socketBase(serverUrl, QStringLiteral("/rtc"));
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sdk"), QStringLiteral("cpp"));
    query.addQueryItem(QStringLiteral("version"), parameters.clientVersion);
    query.addQueryItem(QStringLiteral("protocol"), QString::number(kProtocolVersion));
    query.addQueryItem(QStringLiteral("client_protocol"), QString::number(kClientProtocol));
    query.addQueryItem(QStringLiteral("os"), QStringLiteral("linux"));
    query.addQueryItem(QStringLiteral("auto_subscribe"), flag(parameters.autoSubscribe));
    query.addQueryItem(QStringLiteral("adaptive_stream"), flag(parameters.adaptiveStream));
    url.setQuery(query);
    return url;
}

} // namespace media::signal

#pragma once

// The signalling messages of the media server, as bytes on its WebSocket: building the requests
// the client sends, reading the responses, and the join request carried in the connect address.

#include "signal.pb.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace media::signal {

// The protocol generation we speak: the server answers in the same dialect.
inline constexpr int kProtocolVersion = 17;
inline constexpr int kClientProtocol = 2;

// An ICE candidate as WebRTC's RTCIceCandidateInit, which the server carries as JSON text.
struct IceCandidate {
    QString candidate; // "candidate:…" line without "a="; empty marks the end of gathering
    QString sdpMid;
    int sdpMLineIndex = 0;
    bool operator==(const IceCandidate &) const = default;
};
QString candidateToJson(const IceCandidate &candidate);
std::optional<IceCandidate> candidateFromJson(const QString &json);

QByteArray encode(const livekit::SignalRequest &request);
// Null when the bytes are not a signalling response.
std::optional<livekit::SignalResponse> decodeResponse(const QByteArray &bytes);

livekit::SignalRequest offerRequest(const QString &sdp, quint32 id);
livekit::SignalRequest answerRequest(const QString &sdp, quint32 id);
livekit::SignalRequest trickleRequest(const IceCandidate &candidate, livekit::SignalTarget target);
livekit::SignalRequest addAudioTrackRequest(const QString &cid, const QString &name, bool muted, bool dtx, bool red);
// A shared screen: the layers are the ones actually sent, best first.
struct VideoLayerInfo {
    int width = 0;
    int height = 0;
    int bitrate = 0; // bits per second
    bool operator==(const VideoLayerInfo &) const = default;
};
livekit::SignalRequest addScreenShareTrackRequest(const QString &cid, const QString &name,
                                                  const QList<VideoLayerInfo> &layers);
// Adaptive stream: the size a received video is shown at, so that the server sends the layer that fills it.
livekit::SignalRequest trackSizeRequest(const QString &trackSid, int width, int height);
livekit::SignalRequest muteRequest(const QString &trackSid, bool muted);
livekit::SignalRequest leaveRequest();
livekit::SignalRequest pingRequest(qint64 timestampMs, qint64 rttMs);

struct JoinParameters {
    QString clientVersion;
    bool autoSubscribe = true;
    bool adaptiveStream = true;
    // The publisher's first offer rides along with the join, saving a round trip.
    std::optional<livekit::SessionDescription> publisherOffer;
    QList<livekit::AddTrackRequest> addTracks;
};
livekit::JoinRequest joinRequest(const JoinParameters &parameters);
// The "join_request" query value: a wrapped, uncompressed join request in URL-safe base64.
QByteArray wrappedJoinRequest(const livekit::JoinRequest &request);

// Where to open the signalling socket: "<url>/rtc/v1?join_request=…" or, for servers that
// answer that with 404, the older "<url>/rtc?…" with the settings as query items.
QUrl signalUrl(const QUrl &serverUrl, const JoinParameters &parameters);
QUrl legacySignalUrl(const QUrl &serverUrl, const JoinParameters &parameters);

} // namespace media::signal

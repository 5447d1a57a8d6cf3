/*
 * Joins a call on a media server and keeps one PeerConnection and one SignalClient in step while
 * it lasts. connect() sends the first offer with the join and waits for its answer; later track
 * changes go through renegotiate(), which lets one offer/answer exchange run at a time.
 * onMessage() turns server messages into room state and wakes the coroutines waiting on
 * answerArrived or trackPublished. fail(), disconnect() and the destructor set m_leaving before
 * they call tearDown(), so that a closing connection is not reported as a failure. The room or its
 * peer can vanish during a wait, hence the QPointer and m_peer checks after co_await.
 */
#include "webrtc_room.h"

#include "core/state/signal_or_end.h"
#include "features/voice/media/video_frame_sink.h"

#include "video_receiver.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <stdexcept>

namespace media {
namespace {

using namespace std::chrono_literals;
constexpr auto kAnswerTimeout = 15s;
constexpr auto kPublishTimeout = 10s;
// For one run of negotiate(): 25 pauses of 200 ms give the encoder at least 5 seconds to name its
// sources.
constexpr int kMaxUnnamedOffers = 25;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

WebRtcRoom::WebRtcRoom(RoomOptions options, QObject *parent) : MediaRoom(parent), m_options(std::move(options)) {}

WebRtcRoom::~WebRtcRoom()
{
    // Set first, so that fail() returns early if closing the socket reports back.
    m_leaving = true;
    if (m_signal)
        m_signal->leave();
    tearDown();
}

QCoro::Task<> WebRtcRoom::connect(QUrl url, QString token)
{
    if (m_connected)
        throw std::runtime_error("the room is already joined");
    m_leaving = false;
    // Every wait below ends when what it waits on goes away, the room included.
    QPointer<WebRtcRoom> self(this);
    PeerConnection::Config config;
    config.loopback = isLoopbackHost(url.host());
    m_peer = std::make_unique<PeerConnection>(config);
    QString error;
    if (!m_peer->start(&error)) {
        m_peer.reset();
        throw std::runtime_error(error.toStdString());
    }
    QObject::connect(m_peer.get(), &PeerConnection::localCandidate, this, &WebRtcRoom::onLocalCandidate);
    QObject::connect(m_peer.get(), &PeerConnection::localLevelChanged, this, &MediaRoom::changed);
    // If the participant owning the track is not known yet, the identity is empty and nothing is
    // applied; mergeParticipant() does it when the information arrives.
    QObject::connect(m_peer.get(), &PeerConnection::trackReceived, this, [this](const QString &trackId) {
        applyAudioSettings(identityOfTrack(trackId));
        emit changed();
    });
    QObject::connect(m_peer.get(), &PeerConnection::videoTrackReceived, this, [this](const QString &trackId) {
        // The view may have been set before its track arrived; setVideoSink() keeps it in
        // m_videoSinks until there is a receiver to hand it to.
        if (VideoReceiver *receiver = m_peer ? m_peer->videoReceiver(trackId) : nullptr)
            receiver->setVideoSink(m_videoSinks.value(trackId));
        announceDisplaySize(trackId);
        emit changed();
    });
    QObject::connect(m_peer.get(), &PeerConnection::failed, this, &WebRtcRoom::fail);
    // Added before the offer is made, so that it already has sections for the others' audio.
    m_peer->addReceiveSlots(kInitialReceiveSlots);

    // The first offer rides inside the join request.
    m_negotiating = true;
    // With m_negotiating set, renegotiate() calls made while joining only leave a note, which is
    // picked up once the first answer is in place.
    const QString offer = co_await m_peer->createOffer();
    if (!self || !m_peer)
        throw std::runtime_error("the call ended while joining");
    const quint32 offerId = ++m_offerId;
    signal::JoinParameters parameters;
    parameters.clientVersion = QCoreApplication::applicationVersion();
    parameters.adaptiveStream = m_options.adaptiveStream;
    livekit::SessionDescription description;
    description.set_type("offer");
    description.set_sdp(offer.toStdString());
    description.set_id(offerId);
    parameters.publisherOffer = description;

    m_signal = std::make_unique<SignalClient>();
    QObject::connect(m_signal.get(), &SignalClient::message, this, &WebRtcRoom::onMessage);
    QObject::connect(m_signal.get(), &SignalClient::closed, this, &WebRtcRoom::fail);
    livekit::JoinResponse join;
    try {
        join = co_await m_signal->join(url, token, parameters);
    } catch (...) {
        // The exception tells the caller, so this goes to tearDown() and not to fail(), which
        // would also emit disconnected().
        if (self)
            tearDown();
        throw;
    }
    if (!self)
        throw std::runtime_error("the call ended while joining");
    // Must be known before mergeParticipant() runs: it uses them to leave the local participant
    // out.
    m_localSid = text(join.participant().sid());
    m_localIdentity = text(join.participant().identity());
    for (const livekit::ParticipantInfo &other : join.other_participants())
        mergeParticipant(other);
    m_connected = true;
    // The older address cannot carry the offer, so it goes out now, with the same id and ahead of
    // the candidates that belong to it.
    if (m_signal->usedLegacyEndpoint())
        m_signal->send(signal::offerRequest(offer, offerId));
    // Candidates found during the join were queued. From here on m_connected lets
    // onLocalCandidate() send directly, and std::exchange() empties the queue so that none goes
    // out twice.
    for (const signal::IceCandidate &candidate : std::exchange(m_pendingCandidates, {}))
        m_signal->send(signal::trickleRequest(candidate, livekit::PUBLISHER));

    // The answer may have come already: this coroutine resumes from the join through a queued
    // call, and the server answers right after its join response.
    for (;;) {
        QString sdp = takeAnswer(offerId);
        if (sdp.isEmpty()) {
            // Any answer ends this wait, whatever its id; takeAnswer() decides whether it was the
            // one wanted, and if not the loop waits again with the full timeout.
            const auto answer = co_await SignalOrEnd(this, &WebRtcRoom::answerArrived, kAnswerTimeout);
            if (!self)
                throw std::runtime_error("the call ended while joining");
            if (!answer) {
                // Marked as leaving, since the exception reports the failure and the closing
                // socket must not report it again.
                m_leaving = true;
                m_signal->leave();
                tearDown();
                throw std::runtime_error("the media server did not answer the call's offer");
            }
            if (!m_peer)
                throw std::runtime_error("the call ended while joining");
            sdp = takeAnswer(offerId);
            if (sdp.isEmpty())
                continue;
        }
        co_await m_peer->setRemoteAnswer(sdp);
        if (!self)
            throw std::runtime_error("the call ended while joining");
        break;
    }
    m_negotiating = false;
    if (m_negotiationWanted)
        renegotiate();
    emit changed();
}

// Gives the stored answer for the offer, or an empty string when it has not come. Either way older
// ones are dropped: with answers 3 and 4 stored, takeAnswer(4) returns the latter and leaves
// neither; an answer 5 would stay.
QString WebRtcRoom::takeAnswer(quint32 offerId)
{
    const QString sdp = m_answers.take(offerId);
    // Answers to earlier offers are never waited for again.
    m_answers.removeIf([offerId](const auto &entry) { return entry.key() < offerId; });
    return sdp;
}

void WebRtcRoom::onLocalCandidate(const signal::IceCandidate &candidate)
{
    if (qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
        qDebug().noquote() << "media:" << m_localIdentity << "candidate" << candidate.sdpMid << candidate.sdpMLineIndex << candidate.candidate;
    // Until the join is through, candidates wait in the queue that connect() empties.
    if (m_signal && m_connected)
        m_signal->send(signal::trickleRequest(candidate, livekit::PUBLISHER));
    else
        m_pendingCandidates << candidate;
}

void WebRtcRoom::onMessage(const livekit::SignalResponse &response)
{
    if (qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
        qDebug() << "media:" << m_localIdentity << "got" << int(response.message_case());
    switch (response.message_case()) {
    case livekit::SignalResponse::kAnswer:
        if (qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
            qDebug().noquote() << "media:" << m_localIdentity << "answer" << text(response.answer().sdp());
        // Stored before the signal, since the woken coroutine reads m_answers and not the signal's
        // arguments. An answer that comes while nobody waits is found there later.
        m_answers.insert(response.answer().id(), text(response.answer().sdp()));
        emit answerArrived(response.answer().id(), text(response.answer().sdp()));
        break;
    case livekit::SignalResponse::kTrickle:
        // Only candidates for the publisher side are used, the same target the local ones are sent
        // with; JSON that does not parse is skipped.
        if (response.trickle().target() == livekit::PUBLISHER && m_peer) {
            if (const auto candidate = signal::candidateFromJson(text(response.trickle().candidateinit())))
                m_peer->addRemoteCandidate(*candidate);
        }
        break;
    case livekit::SignalResponse::kUpdate:
        // Treated as changes, not as the full list: whoever is not in it stays as they were, and
        // leaving is told by the DISCONNECTED state.
        for (const livekit::ParticipantInfo &info : response.update().participants())
            mergeParticipant(info);
        emit changed();
        break;
    case livekit::SignalResponse::kSpeakersChanged:
        for (const livekit::SpeakerInfo &speaker : response.speakers_changed().speakers()) {
            if (speaker.active())
                m_speakingSids.insert(text(speaker.sid()));
            else
                m_speakingSids.remove(text(speaker.sid()));
        }
        emit changed();
        break;
    case livekit::SignalResponse::kTrackPublished:
        // The cid is the one this client made up in its request; the waiting coroutines use it to
        // tell their own track from another.
        emit trackPublished(text(response.track_published().cid()), text(response.track_published().track().sid()));
        break;
    case livekit::SignalResponse::kTrackUnpublished:
        if (text(response.track_unpublished().track_sid()) == m_micSid) {
            m_micSid.clear();
            emit changed();
        }
        if (text(response.track_unpublished().track_sid()) == m_screenSid) {
            m_screenSid.clear();
            emit changed();
        }
        break;
    case livekit::SignalResponse::kMute:
        // The server muted our microphone (a moderator, or a permission change).
        if (text(response.mute().sid()) == m_micSid && response.mute().muted() && m_peer) {
            // Only muting is taken from the server; an unmute is left to the user. No mute request
            // goes back, as the server already has this state.
            m_peer->setMicrophoneMuted(true);
            m_micMuted = true;
            emit changed();
        }
        break;
    case livekit::SignalResponse::kMediaSectionsRequirement:
        if (qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
            qDebug() << "media:" << m_localIdentity << "asked for" << response.media_sections_requirement().num_audios()
                     << "audio and" << response.media_sections_requirement().num_videos() << "video sections";
        if (m_peer && int(response.media_sections_requirement().num_audios()) > 0) {
            m_peer->addReceiveSlots(int(response.media_sections_requirement().num_audios()));
            renegotiate();
        }
        // When both kinds are asked for, the exchange started for the audio sections is already
        // under way, so this renegotiate() only asks for another round after it.
        if (m_peer && int(response.media_sections_requirement().num_videos()) > 0) {
            m_peer->addVideoReceiveSlots(int(response.media_sections_requirement().num_videos()));
            renegotiate();
        }
        break;
    case livekit::SignalResponse::kLeave:
        fail(QStringLiteral("the media server ended the call"));
        break;
    default:
        break;
    }
}

void WebRtcRoom::mergeParticipant(const livekit::ParticipantInfo &info)
{
    const QString sid = text(info.sid());
    if (sid == m_localSid || text(info.identity()) == m_localIdentity)
        return;
    if (info.state() == livekit::ParticipantInfo::DISCONNECTED) {
        // The volume is kept by identity, so it applies again when the person comes back with a
        // new sid.
        m_participants.remove(sid);
        m_speakingSids.remove(sid);
        return;
    }
    m_participants.insert(sid, info);
    applyAudioSettings(text(info.identity()));
}

void WebRtcRoom::applyAudioSettings(const QString &identity)
{
    if (!m_peer || identity.isEmpty())
        return;
    const double volume = m_volumes.value(identity, 1.0);
    // One identity can be listed under more than one sid, so the search does not stop at the first
    // match.
    for (const livekit::ParticipantInfo &info : std::as_const(m_participants)) {
        if (text(info.identity()) != identity)
            continue;
        for (const livekit::TrackInfo &track : info.tracks()) {
            if (track.type() != livekit::AUDIO)
                continue;
            const QString sid = text(track.sid());
            m_peer->setTrackVolume(sid, volume);
            m_peer->setTrackPlayback(sid, m_playback.value(sid, true));
        }
    }
}

QString WebRtcRoom::identityOfTrack(const QString &trackSid) const
{
    for (const livekit::ParticipantInfo &info : m_participants)
        for (const livekit::TrackInfo &track : info.tracks())
            if (text(track.sid()) == trackSid)
                return text(info.identity());
    return QString();
}

// A flag and not a count: three requests during one exchange lead to a single further offer, which
// covers them all. The peer must exist, as negotiate() uses it at once.
void WebRtcRoom::renegotiate()
{
    if (qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
        qDebug() << "media:" << m_localIdentity << "renegotiate" << (m_negotiating ? "after the current one" : "now");
    if (m_negotiating) {
        m_negotiationWanted = true;
        return;
    }
    negotiate();
}

QCoro::Task<> WebRtcRoom::negotiate()
{
    QPointer<WebRtcRoom> self(this);
    m_negotiating = true;
    int unnamedOffers = 0;
    try {
        do {
            // Cleared before the offer is made: a change that comes in afterwards sets it again
            // and gets another round, as it may have missed this offer.
            m_negotiationWanted = false;
            const QString offer = co_await m_peer->createOffer();
            if (!self || !m_signal || !m_peer)
                co_return;
            const quint32 id = ++m_offerId;
            m_signal->send(signal::offerRequest(offer, id));
            if (qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
                qDebug().noquote() << "media:" << m_localIdentity << "offer" << id << offer;
            for (;;) {
                QString sdp = takeAnswer(id);
                if (sdp.isEmpty()) {
                    const auto answer = co_await SignalOrEnd(this, &WebRtcRoom::answerArrived, kAnswerTimeout);
                    if (!self)
                        co_return;
                    if (!m_peer)
                        co_return;
                    if (!answer)
                        throw std::runtime_error("the media server did not answer a renegotiation");
                    sdp = takeAnswer(id);
                    if (sdp.isEmpty())
                        continue;
                }
                co_await m_peer->setRemoteAnswer(sdp);
                break;
            }
            // An offer made before the encoder settled names no source for the microphone's
            // section, and the server forwards nothing until an offer does: offer again shortly.
            if (self && m_peer
                && ((m_peer->microphoneAttached() && !offer.contains(QLatin1String("a=ssrc:")))
                    || m_peer->screenUnnamedIn(offer))
                && ++unnamedOffers <= kMaxUnnamedOffers) {
                // Waits without blocking the room; changes asked for in the meantime share the
                // next offer. The limit keeps a source that never gets its name from causing
                // offers without end.
                QTimer pause;
                pause.setSingleShot(true);
                pause.start(200);
                co_await qCoro(&pause, &QTimer::timeout);
                if (!self)
                    co_return;
                m_negotiationWanted = true;
            }
        } while (self && m_peer && m_negotiationWanted);
    } catch (const std::exception &error) {
        // A failed exchange ends the call: renegotiate() does not await this coroutine, so fail()
        // is the way to report it.
        if (self)
            fail(QString::fromUtf8(error.what()));
        co_return;
    }
    if (self)
        m_negotiating = false;
}

QCoro::Task<> WebRtcRoom::setMicrophoneEnabled(bool enabled, AudioCaptureOptions capture)
{
    if (!m_connected || !m_peer)
        throw std::runtime_error("the call is not connected");
    // Muting keeps the track published, so turning the microphone on again takes only a mute
    // message and no new offer.
    if (!enabled) {
        m_peer->setMicrophoneMuted(true);
        m_micMuted = true;
        if (!m_micSid.isEmpty())
            m_signal->send(signal::muteRequest(m_micSid, true));
        emit changed();
        co_return;
    }
    QString error;
    if (m_micSid.isEmpty()) {
        // 12 hex digits of a fresh UUID tell this request from earlier ones; the server repeats
        // the cid in its trackPublished message.
        const QString cid = QStringLiteral("TR_mic_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (!m_peer->attachMicrophone(capture, m_options.audioPublish, cid, &error))
            throw std::runtime_error(error.toStdString());
        m_peer->setMicrophoneMuted(false);
        m_micMuted = false;
        m_signal->send(signal::addAudioTrackRequest(cid, QStringLiteral("microphone"), false,
                                                    m_options.audioPublish.dtx, m_options.audioPublish.red));
        QPointer<WebRtcRoom> self(this);
        for (;;) {
            const auto published = co_await SignalOrEnd(this, &WebRtcRoom::trackPublished, kPublishTimeout);
            if (!self)
                co_return;
            if (!published)
                throw std::runtime_error("the media server did not accept the microphone");
            // Reports about other tracks, such as a screen published at the same time, are passed
            // over; the next wait starts its 10 seconds anew.
            if (std::get<0>(*published) != cid)
                continue;
            m_micSid = std::get<1>(*published);
            break;
        }
        renegotiate();
        emit changed();
        co_return;
    }
    if (!m_peer->reconfigureMicrophone(capture, &error))
        throw std::runtime_error(error.toStdString());
    m_peer->setMicrophoneMuted(false);
    m_micMuted = false;
    m_signal->send(signal::muteRequest(m_micSid, false));
    emit changed();
}

QCoro::Task<> WebRtcRoom::publishScreenShare(ScreenShareCaptureOptions capture, ScreenSharePublishOptions publish)
{
    if (!m_connected || !m_peer)
        throw std::runtime_error("the call is not connected");
    // screenAttached() is not yet true while the source is being opened, so m_screenStarting
    // covers that wait and a second request does nothing.
    if (m_peer->screenAttached() || m_screenStarting)
        co_return;
    QPointer<WebRtcRoom> self(this);
    m_screenStarting = true;
    std::unique_ptr<ScreenSource> source;
    try {
        source = co_await openScreenSource(capture, currentDesktop(), QDBusConnection::sessionBus());
    } catch (...) {
        // Without this a cancelled or failed choice would block every later share.
        if (self)
            m_screenStarting = false;
        throw;
    }
    if (!self)
        co_return;
    m_screenStarting = false;
    if (!m_connected || !m_peer)
        throw std::runtime_error("the call ended while the screen was being chosen");

    PeerConnection::ScreenEncoding encoding;
    encoding.width = capture.parameters.width;
    encoding.height = capture.parameters.height;
    // The publish setting wins; 0 or less means none is set, and the capture rate is used.
    encoding.fps = publish.screenShareEncoding.maxFramerate > 0 ? publish.screenShareEncoding.maxFramerate
                                                                 : int(capture.maxFrameRate);
    encoding.bitrate = publish.screenShareEncoding.maxBitrate;
    encoding.pacedSource = source->backend() == CaptureBackend::X11;
    encoding.maintainFramerate = publish.degradationPreference == DegradationPreference::MaintainFramerate;
    QList<signal::VideoLayerInfo> layers{{encoding.width, encoding.height, encoding.bitrate}};
    if (!publish.screenShareSimulcastLayers.isEmpty()) {
        // Only the first simulcast layer is used. It comes second in the list, so
        // addScreenShareTrackRequest() marks a 1280x720 main layer HIGH and a 640x360 one LOW.
        const VideoParameters &low = publish.screenShareSimulcastLayers.first();
        encoding.low = PeerConnection::ScreenEncoding::Layer{low.width, low.height, low.encoding.maxFramerate,
                                                             low.encoding.maxBitrate};
        layers << signal::VideoLayerInfo{low.width, low.height, low.encoding.maxBitrate};
    }
    const QString cid = QStringLiteral("TR_screen_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString error;
    if (!m_peer->attachScreen(source->take(), encoding, cid, &error))
        throw std::runtime_error(error.toStdString());
    // Kept for as long as the share runs; disableScreenShare() and tearDown() release it.
    m_screen = std::move(source);
    // The empty track id stands for one's own preview, whose view may have been set before there
    // was a receiver.
    if (VideoReceiver *preview = m_peer->videoReceiver(QString()))
        preview->setVideoSink(m_videoSinks.value(QString()));
    // The layers actually sent, best first.
    m_signal->send(signal::addScreenShareTrackRequest(cid, QStringLiteral("screen"), layers));
    for (;;) {
        const auto published = co_await SignalOrEnd(this, &WebRtcRoom::trackPublished, kPublishTimeout);
        if (!self)
            co_return;
        if (!published) {
            // Detached again, or screenAttached() would turn the next attempt away.
            if (m_peer)
                m_peer->detachScreen();
            m_screen.reset();
            throw std::runtime_error("the media server did not accept the shared screen");
        }
        if (std::get<0>(*published) != cid)
            continue;
        m_screenSid = std::get<1>(*published);
        break;
    }
    renegotiate();
    emit changed();
}

QCoro::Task<> WebRtcRoom::disableScreenShare()
{
    if (!m_peer || !m_peer->screenAttached())
        co_return;
    // The peer lets go of the capture before the source behind it is released. The server hears of
    // the end through the new offer; no separate message is sent here.
    m_peer->detachScreen();
    m_screen.reset();
    m_screenSid.clear();
    renegotiate();
    emit changed();
}

QCoro::Task<> WebRtcRoom::selectAudioOutput(QString deviceId)
{
    QString error;
    if (m_peer && !m_peer->setOutputDevice(deviceId, &error))
        throw std::runtime_error(error.toStdString());
    co_return;
}

QCoro::Task<> WebRtcRoom::disconnect()
{
    m_leaving = true;
    if (m_signal)
        m_signal->leave();
    tearDown();
    // The caller asked for this, so changed() is emitted and disconnected(), which reports a lost
    // call, is not.
    emit changed();
    co_return;
}

void WebRtcRoom::fail(const QString &reason)
{
    if (qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
        qDebug().noquote() << "media:" << m_localIdentity << "failed:" << reason << (m_leaving ? "(while leaving)" : "");
    // The first cause wins: whatever is reported while the room is already leaving ends here.
    if (m_leaving)
        return;
    m_leaving = true;
    if (m_signal)
        m_signal->leave();
    tearDown();
    emit disconnected(reason);
}

void WebRtcRoom::tearDown()
{
    // Can run more than once, as the pointers are tested. Volumes, playback choices and video
    // sinks are left alone and serve a later connect().
    m_connected = false;
    m_answers.clear();
    // Deleting from inside one of their own signals would pull the floor from under them.
    if (m_signal)
        m_signal.release()->deleteLater();
    // release() makes the member null at once, which is what resumed coroutines test, while the
    // object itself lives until the event loop deletes it.
    if (m_peer)
        m_peer.release()->deleteLater();
    m_participants.clear();
    m_speakingSids.clear();
    m_micSid.clear();
    m_micMuted = true;
    m_screen.reset();
    m_screenSid.clear();
    m_negotiating = false;
    m_negotiationWanted = false;
}

QList<RemoteParticipant> WebRtcRoom::remoteParticipants() const
{
    QList<RemoteParticipant> list;
    for (const livekit::ParticipantInfo &info : m_participants) {
        RemoteParticipant participant;
        participant.identity = text(info.identity());
        participant.name = text(info.name());
        for (const livekit::TrackInfo &track : info.tracks()) {
            const QString sid = text(track.sid());
            if (track.type() == livekit::AUDIO)
                participant.audioTracks << RemoteAudioTrack{sid, m_playback.value(sid, true)};
            else if (track.type() == livekit::VIDEO && track.source() == livekit::SCREEN_SHARE)
                participant.screenShareTrackSid = sid;
        }
        list << participant;
    }
    // The participants are keyed by sid, so the order is set here to keep it steady for whoever
    // shows the list.
    std::sort(list.begin(), list.end(),
              [](const RemoteParticipant &a, const RemoteParticipant &b) { return a.identity < b.identity; });
    return list;
}

QStringList WebRtcRoom::activeSpeakers() const
{
    QStringList speakers;
    for (const QString &sid : m_speakingSids) {
        // A sid that is neither local nor a known participant is skipped: speaker messages and
        // participant updates arrive separately.
        if (sid == m_localSid)
            speakers << m_localIdentity;
        else if (m_participants.contains(sid))
            speakers << text(m_participants.value(sid).identity());
    }
    speakers.removeDuplicates();
    speakers.sort();
    return speakers;
}

double WebRtcRoom::localAudioLevel() const
{
    return m_peer && !m_micMuted ? m_peer->localLevel() : 0.0;
}

void WebRtcRoom::setAudioPlaybackEnabled(const QString &identity, const QString &trackSid, bool enabled)
{
    Q_UNUSED(identity);
    // Remembered by track sid, so it also reaches a track that arrives later, through
    // applyAudioSettings().
    m_playback.insert(trackSid, enabled);
    if (m_peer)
        m_peer->setTrackPlayback(trackSid, enabled);
    emit changed();
}

void WebRtcRoom::setParticipantVolume(const QString &identity, double volume)
{
    // Negative values become 0; there is no upper limit. Kept even for someone not in the call
    // yet, as mergeParticipant() applies it.
    m_volumes.insert(identity, std::max(0.0, volume));
    applyAudioSettings(identity);
}

void WebRtcRoom::setVideoSink(const QString &trackSid, QObject *videoSink)
{
    // One's own share is drawn from the preview, whether named by its sid or not.
    const QString key = !trackSid.isEmpty() && trackSid == m_screenSid ? QString() : trackSid;
    m_videoSinks.insert(key, videoSink);
    if (VideoReceiver *receiver = videoReceiver(key))
        receiver->setVideoSink(videoSink);
    // Stops the former view's size changes from being announced; without one, take() gives an
    // empty connection and nothing happens.
    QObject::disconnect(m_sizeWatches.take(key));
    auto *sink = qobject_cast<VideoFrameSink *>(videoSink);
    if (key.isEmpty() || !sink || !m_options.adaptiveStream)
        return;
    m_sizeWatches.insert(key, QObject::connect(sink, &VideoFrameSink::displaySizeChanged, this,
                                               [this, key] { announceDisplaySize(key); }));
    // The signal tells of later changes only, so the present size is sent now.
    announceDisplaySize(key);
}

void WebRtcRoom::announceDisplaySize(const QString &trackSid)
{
    // Adaptive stream: the server sends the layer that fills the box the picture is shown in. It
    // hears of the size again when the stream arrives: a view is often made before the server
    // has the subscription the size is for.
    auto *sink = qobject_cast<VideoFrameSink *>(m_videoSinks.value(trackSid).data());
    if (!sink || trackSid.isEmpty() || !m_options.adaptiveStream || !m_signal || !m_connected)
        return;
    const QSize size = sink->displaySize();
    // A view without a size yet has an invalid QSize, and nothing is sent until
    // displaySizeChanged() or the arriving stream leads here again.
    if (size.isValid())
        m_signal->send(signal::trackSizeRequest(trackSid, size.width(), size.height()));
}

VideoReceiver *WebRtcRoom::videoReceiver(const QString &trackSid) const
{
    return m_peer ? m_peer->videoReceiver(trackSid) : nullptr;
}

double WebRtcRoom::testOutputLevel() const
{
    // The test readings are 0, or an empty list, while there is no peer.
    return m_peer ? m_peer->meter().level() : 0.0;
}

double WebRtcRoom::testOutputFrequency() const
{
    return m_peer ? m_peer->meter().frequency() : 0.0;
}

std::vector<qint64> WebRtcRoom::testOutputOnsets() const
{
    return m_peer ? m_peer->meter().onsets() : std::vector<qint64>();
}

QStringList WebRtcRoom::receivingTracks() const
{
    return m_peer ? m_peer->receivedTracks() : QStringList();
}

} // namespace media

// GLib's headers go first: Qt's keyword macros would rewrite their member names.
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include "peer_connection.h"

#include "core/state/signal_or_end.h"

#include <QUuid>
#include <cmath>
#include <stdexcept>

namespace media {
namespace {

// Payload type 111 has to agree with the "pt" given to the payloader in attachMicrophone, whose
// output passes a filter with these caps.
constexpr char kOpusRtpCaps[] = "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000";
// measureLevel reads the microphone's buffers as 16-bit samples, so this format and that cast must
// change together.
constexpr char kMicCaps[] = "audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved";
constexpr char kMixCaps[] = "audio/x-raw,format=F32LE,rate=48000,channels=1,layout=interleaved";
// Used twice: as webrtcbin's jitter buffer and, with 50 ms added, as the time the mixer waits for
// received tracks.
constexpr int kJitterMs = 100;
constexpr char kAudioLevelUri[] = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";

// Context for a webrtcbin promise: the connection may be gone when it resolves.
struct PromiseContext {
    PeerConnection *self;
    // Shared with the connection, so it can still be read after the connection is deleted; self
    // may be touched only while it holds true.
    std::shared_ptr<std::atomic<bool>> alive;
    GstElement *webrtc = nullptr;
};

// What webrtcbin answered, or the end of the peer connection, which was deleted while it worked:
// the waiting member coroutine stops there without touching its object.
template<typename Outcome>
Outcome answeredOrClosed(std::optional<Outcome> outcome)
{
    if (!outcome)
        throw std::runtime_error("the connection closed");
    return std::move(*outcome);
}

// An empty text means success. The exception leaves through the coroutine and reaches whoever
// awaits it.
void throwIfFailed(const QString &failure)
{
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

// Brings work from GStreamer's threads to the thread the connection lives in. The call is queued
// even when made on that thread, so it runs from the event loop, and Qt discards it if the object
// is deleted first.
template<typename Function>
void onOwnerThread(PeerConnection *self, const std::shared_ptr<std::atomic<bool>> &alive, Function function)
{
    if (alive->load())
        QMetaObject::invokeMethod(self, std::move(function), Qt::QueuedConnection);
}

// Keeps the name of the first missing element only, so a caller can create a whole set and check
// once, in addChain, before reporting it.
GstElement *make(const char *factory, QString *missing)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element && missing && missing->isEmpty())
        *missing = QStringLiteral("the GStreamer element \"%1\" is not installed").arg(QLatin1String(factory));
    return element;
}

GstElement *capsFilter(const char *caps)
{
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    GstCaps *parsed = gst_caps_from_string(caps);
    g_object_set(filter, "caps", parsed, nullptr);
    gst_caps_unref(parsed);
    return filter;
}

// Adds and links a chain of elements; false (and nothing added) when one is missing.
bool addChain(GstElement *bin, std::initializer_list<GstElement *> elements)
{
    // Checked before anything is added, so a failure leaves the bin as it was. The elements are
    // still owned by nobody then and are released here.
    for (GstElement *element : elements) {
        if (!element) {
            for (GstElement *other : elements)
                if (other)
                    gst_object_unref(other);
            return false;
        }
    }
    GstElement *previous = nullptr;
    bool linked = true;
    for (GstElement *element : elements) {
        // A pipeline still finishing its start would start the element before it is linked.
        gst_element_set_locked_state(element, TRUE);
        gst_bin_add(GST_BIN(bin), element);
        if (previous && !gst_element_link(previous, element)) {
            qWarning("media: %s does not link to %s", GST_ELEMENT_NAME(previous), GST_ELEMENT_NAME(element));
            linked = false;
        }
        previous = element;
    }
    return linked;
}

// Starts a freshly added chain from its far end up to its source, so that data never meets a
// stopped element.
void startUpstream(GstElement *last)
{
    // Each element is unlocked, brought to the pipeline's state, and left by its "sink" pad
    // towards the one feeding it. The walk ends at the source, which has no such pad.
    GstElement *walk = last;
    while (walk) {
        gst_element_set_locked_state(walk, FALSE);
        gst_element_sync_state_with_parent(walk);
        GstPad *sink = gst_element_get_static_pad(walk, "sink");
        GstPad *upstream = sink ? gst_pad_get_peer(sink) : nullptr;
        GstElement *previous = upstream ? gst_pad_get_parent_element(upstream) : nullptr;
        if (sink)
            gst_object_unref(sink);
        if (upstream)
            gst_object_unref(upstream);
        // The bin still holds the element, so the pointer stays usable for the next round.
        if (previous)
            gst_object_unref(previous);
        walk = previous;
    }
}

// Buffer probe on the microphone's streaming thread. It writes the atomic that the level timer
// reads on the owner's thread and lets the buffer through untouched.
GstPadProbeReturn measureLevel(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto *samples = reinterpret_cast<const qint16 *>(map.data);
        const gsize count = map.size / sizeof(qint16);
        double sum = 0;
        for (gsize i = 0; i < count; ++i)
            sum += double(samples[i]) * samples[i];
        // An rms of an eighth of full scale reads as 0.5, and a quarter or more as 1.0. An empty
        // buffer gives 0 instead of a division by zero.
        const double rms = count ? std::sqrt(sum / double(count)) / 32768.0 : 0;
        // Speech sits far below full scale: scale so that a normal voice reads near the middle.
        static_cast<std::atomic<double> *>(data)->store(std::min(1.0, rms * 4));
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

QString sdpText(GstWebRTCSessionDescription *description)
{
    gchar *text = gst_sdp_message_as_text(description->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    return sdp;
}

// Lists the section names in the order of the sections, so that the m-line index of a candidate
// can be used as index into the result: "a=mid:0" adds "0".
QStringList midsOf(const QString &sdp)
{
    QStringList mids;
    for (const QString &line : sdp.split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1String("a=mid:")))
            mids << line.mid(6).trimmed();
    return mids;
}

// Serves both create-offer and create-answer, on a thread of webrtcbin. It applies the new
// description locally, then reports text or failure to the waiting coroutine through
// descriptionCreated.
void onDescriptionCreated(GstPromise *promise, gpointer data)
{
    auto *context = static_cast<PromiseContext *>(data);
    const GstStructure *reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription *description = nullptr;
    GError *error = nullptr;
    QString sdp;
    QString failure;
    if (reply) {
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        // The reply names its description after the request, so the second name is tried when the
        // first is not there.
        if (!gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr))
            gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    }
    if (error) {
        failure = QString::fromUtf8(error->message);
        g_error_free(error);
    } else if (!description) {
        failure = QStringLiteral("no session description was created");
    }
    if (description)
        sdp = sdpText(description);
    PeerConnection *self = context->self;
    auto alive = context->alive;
    if (description && alive->load()) {
        // Applying the local description here keeps it ahead of any later call on the element.
        g_signal_emit_by_name(context->webrtc, "set-local-description", description, nullptr);
    }
    if (description)
        gst_webrtc_session_description_free(description);
    // Text and failure are copied into the call, because the description and the error are already
    // freed when it runs.
    onOwnerThread(self, alive, [self, sdp, failure] { emit self->descriptionCreated(sdp, failure); });
    // Each request has its own context and promise, and both end here, whether it succeeded or
    // not.
    delete context;
    gst_promise_unref(promise);
}

// Reports through remoteDescriptionSet whether webrtcbin accepted the other side's description; an
// empty failure is read as success by throwIfFailed.
void onRemoteSet(GstPromise *promise, gpointer data)
{
    auto *context = static_cast<PromiseContext *>(data);
    QString failure;
    if (const GstStructure *reply = gst_promise_get_reply(promise)) {
        GError *error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        if (error) {
            failure = QString::fromUtf8(error->message);
            g_error_free(error);
        }
    }
    PeerConnection *self = context->self;
    onOwnerThread(self, context->alive, [self, failure] { emit self->remoteDescriptionSet(failure); });
    delete context;
    gst_promise_unref(promise);
}

// Called at once on whichever thread posts the message. Errors are passed on to the owner, and no
// message reaches the bus queue, so nothing can be read from the bus later.
GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer self)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gchar *details = nullptr;
        gst_message_parse_error(message, &error, &details);
        qWarning("media: %s: %s (%s)", GST_MESSAGE_SRC_NAME(message), error ? error->message : "", details ? details : "");
        PeerConnection::busError(self, QString::fromUtf8(error ? error->message : "unknown error"));
        if (error)
            g_error_free(error);
        g_free(details);
    }
    // A sync handler that drops a message owns it. Left alone, every message kept its source
    // alive: the pipeline and its elements were never freed after a call, each leaving its
    // webrtcbin threads behind, and the level meter's messages piled up while the call ran.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

PeerConnection::PeerConnection(Config config, QObject *parent)
    : QObject(parent), m_config(std::move(config))
{
    m_levelTimer.setInterval(100);
    connect(&m_levelTimer, &QTimer::timeout, this, [this] {
        // Without a microphone the level is 0, whatever was measured last.
        const double level = m_micMute ? m_localLevel.load() : 0.0;
        // Compared with the level last reported, not last measured, so a slow drift still gets
        // through: after 0.500 a level of 0.504 is skipped and 0.506 is reported.
        if (std::abs(level - m_reportedLevel) < 0.005)
            return;
        m_reportedLevel = level;
        emit localLevelChanged();
    });
}

PeerConnection::~PeerConnection()
{
    // Cleared first, so that callbacks from here on no longer queue calls to this object.
    m_alive->store(false);
    if (m_pipeline) {
        if (m_webrtc) {
            g_signal_handlers_disconnect_by_data(m_webrtc, this);
        }
        // Stops the streaming threads, whose probes and meter write into members of this object.
        // It has to happen before those members are destroyed.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        GstBus *bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
    }
}

// Builds the playback half and starts the pipeline; the microphone is added later while it runs.
// The error pointer must be valid, as the failure paths write to it unconditionally. After a false
// return the destructor releases what was built.
bool PeerConnection::start(QString *error)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    QString missing;
    m_pipeline = gst_pipeline_new(nullptr);
    m_webrtc = make("webrtcbin", &missing);
    if (!m_webrtc) {
        *error = missing;
        return false;
    }
    // All sections share one transport, so one connection is set up however many tracks there are.
    gst_util_set_object_arg(G_OBJECT(m_webrtc), "bundle-policy", "max-bundle");
    g_object_set(m_webrtc, "latency", guint(kJitterMs), nullptr);
    // The property takes a single server, so the first of the configured ones is used.
    if (!m_config.stunServers.isEmpty())
        g_object_set(m_webrtc, "stun-server", m_config.stunServers.first().toUtf8().constData(), nullptr);
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    if (m_config.loopback) {
        GObject *ice = nullptr;
        g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
        NiceAgent *agent = nullptr;
        // The ICE object is asked for its libnice agent only if it has such a property; without
        // one the loopback setting has no effect.
        if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
            g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            NiceAddress address;
            nice_address_init(&address);
            nice_address_set_from_string(&address, "127.0.0.1");
            // With an address given, libnice gathers candidates on it instead of searching the
            // interfaces, where it leaves out loopback.
            nice_agent_add_local_address(agent, &address);
            g_object_unref(agent);
        }
        // Reading an object property returns a reference, so both the agent and the ICE object are
        // released.
        if (ice)
            g_object_unref(ice);
    }
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(padAddedThunk), this);
    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(candidateThunk), this);

    // Playback: every received track joins the mixer; a silent live input keeps it running
    // (and the output clocked) while nobody sends.
    m_probeName = QStringLiteral("echoprobe-") + QUuid::createUuid().toString(QUuid::Id128);
    GstElement *silence = make("audiotestsrc", &missing);
    // A missing element is null here and is reported by addChain below, which sees the whole set.
    if (silence) {
        g_object_set(silence, "is-live", TRUE, "samplesperbuffer", 480, nullptr);
        gst_util_set_object_arg(G_OBJECT(silence), "wave", "silence");
    }
    m_mixer = make("audiomixer", &missing);
    // Received tracks join later with the jitter buffer's delay: the mixer waits that long for
    // them, or it would drop everything they bring as late.
    if (m_mixer)
        g_object_set(m_mixer, "latency", guint64(kJitterMs + 50) * GST_MSECOND, nullptr);
    GstElement *mixCaps = capsFilter(kMixCaps);
    GstElement *toProbe = make("audioconvert", &missing);
    // The echo canceller finds its probe by name within the process, so the name is unique to this
    // connection and two calls in one process do not mix. If the probe is not installed, a
    // pass-through element takes its place and playback works the same.
    m_echoProbe = gst_element_factory_make("webrtcechoprobe", m_probeName.toUtf8().constData());
    if (!m_echoProbe)
        m_echoProbe = make("identity", &missing);
    GstElement *fromProbe = make("audioconvert", &missing);
    GstElement *resample = make("audioresample", &missing);
    GstElement *silenceCaps = capsFilter(kMixCaps);
    if (!addChain(m_pipeline, {silence, silenceCaps, m_mixer, mixCaps, toProbe, m_echoProbe, fromProbe, resample})) {
        *error = missing;
        return false;
    }
    // The last element that stays when the output changes; setOutputDevice swaps only what follows
    // it.
    m_outputTail = resample;
    m_sink = makeAudioSink(m_config.outputDevice, &m_meter, error);
    if (!m_sink)
        return false;
    gst_bin_add(GST_BIN(m_pipeline), m_sink);
    gst_element_link(m_outputTail, m_sink);
    // The pipeline starts them all below.
    for (GstElement *element : {silence, silenceCaps, m_mixer, mixCaps, toProbe, m_echoProbe, fromProbe, resample, m_sink})
        gst_element_set_locked_state(element, FALSE);

    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Installed before the pipeline is started, so errors raised while starting are reported too.
    gst_bus_set_sync_handler(bus, onBusMessage, this, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("the audio pipeline could not start");
        return false;
    }
    m_levelTimer.start();
    return true;
}

// Each section is one more receive-only entry in the next offer. Webrtcbin keeps the transceivers;
// the references returned here are dropped.
void PeerConnection::addReceiveSections(const char *rtpCaps, int count)
{
    GstCaps *caps = gst_caps_from_string(rtpCaps);
    for (int i = 0; i < count; ++i) {
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_signal_emit_by_name(m_webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                              &transceiver);
        if (transceiver)
            gst_object_unref(transceiver);
    }
    gst_caps_unref(caps);
}

void PeerConnection::addReceiveSlots(int count)
{
    addReceiveSections(kOpusRtpCaps, count);
    m_receiveSlots += count;
}

// Asks for the offer and suspends until onDescriptionCreated reports it. The answer cannot slip by
// before the await: it is delivered as a queued call, and the event loop gets no turn until this
// coroutine suspends.
QCoro::Task<QString> PeerConnection::createOffer()
{
    auto *context = new PromiseContext{this, m_alive, m_webrtc};
    GstPromise *promise = gst_promise_new_with_change_func(onDescriptionCreated, context, nullptr);
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
    // Remembers what this offer covers. A microphone attached while the offer is on its way is not
    // part of it, and the answer must not open its gate in setRemoteAnswer.
    m_micInOffer = m_micSource != nullptr;
    m_screenInOffer = m_screenSource != nullptr;
    auto described = co_await SignalOrEnd(this, &PeerConnection::descriptionCreated);
    const auto [sdp, failure] = answeredOrClosed(std::move(described));
    throwIfFailed(failure);
    // Kept as the fallback names for candidates that arrive without one; see onLocalCandidate.
    m_localMids = midsOf(sdp);
    co_return withSimulcast(sdp);
}

// Takes two rounds with webrtcbin: first the offer is applied, then an answer to it is created.
// The text is taken by value because the coroutine outlives the caller's argument.
QCoro::Task<QString> PeerConnection::createAnswer(QString offerSdp)
{
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(offerSdp.toUtf8().constData(), &message);
    GstWebRTCSessionDescription *offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    auto *remoteContext = new PromiseContext{this, m_alive, m_webrtc};
    g_signal_emit_by_name(m_webrtc, "set-remote-description", offer,
                          gst_promise_new_with_change_func(onRemoteSet, remoteContext, nullptr));
    gst_webrtc_session_description_free(offer);
    // The offer has to be in place before an answer is asked for, since the answer is written from
    // it.
    auto remoteSet = co_await SignalOrEnd(this, &PeerConnection::remoteDescriptionSet);
    throwIfFailed(answeredOrClosed(std::move(remoteSet)));
    // The first context was deleted by its callback, so the second request needs a new one.
    auto *context = new PromiseContext{this, m_alive, m_webrtc};
    GstPromise *promise = gst_promise_new_with_change_func(onDescriptionCreated, context, nullptr);
    g_signal_emit_by_name(m_webrtc, "create-answer", nullptr, promise);
    auto described = co_await SignalOrEnd(this, &PeerConnection::descriptionCreated);
    const auto [sdp, failure] = answeredOrClosed(std::move(described));
    throwIfFailed(failure);
    m_localMids = midsOf(sdp);
    co_return QString(sdp);
}

// Completes the exchange begun by createOffer. Throws when the text does not parse, when webrtcbin
// refuses it, or when the connection is deleted meanwhile.
QCoro::Task<> PeerConnection::setRemoteAnswer(QString sdp)
{
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK)
        throw std::runtime_error("the media server's answer is not a session description");
    // The description takes over the parsed message, so freeing the description below frees both.
    GstWebRTCSessionDescription *answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    auto *context = new PromiseContext{this, m_alive, m_webrtc};
    g_signal_emit_by_name(m_webrtc, "set-remote-description", answer,
                          gst_promise_new_with_change_func(onRemoteSet, context, nullptr));
    gst_webrtc_session_description_free(answer);
    auto remoteSet = co_await SignalOrEnd(this, &PeerConnection::remoteDescriptionSet);
    throwIfFailed(answeredOrClosed(std::move(remoteSet)));
    // Only now does the section have a negotiated path, so the probe set in attachMicrophone may
    // let packets through, once the transport is connected as well.
    if (m_micInOffer)
        m_sendNegotiated->store(true);
    if (m_screenInOffer)
        m_screenNegotiated->store(true);
}

void PeerConnection::addRemoteCandidate(const signal::IceCandidate &candidate)
{
    // An empty candidate names no address and is skipped, as is any that comes before start has
    // created webrtcbin.
    if (candidate.candidate.isEmpty() || !m_webrtc)
        return;
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(candidate.sdpMLineIndex),
                          candidate.candidate.toUtf8().constData());
}

// Builds the part that depends on the chosen device and processing, for attachMicrophone and
// reconfigureMicrophone alike. Nothing runs yet: the elements stay locked until the caller has
// linked the returned end and called startUpstream.
GstElement *PeerConnection::makeMicrophoneChainHead(const AudioCaptureOptions &capture, QString *error)
{
    // source → convert → resample → S16 mono 48 kHz → [processing]; returns the last element.
    GstElement *source = makeAudioSource(capture.deviceId.value_or(QString()), error);
    if (!source)
        return nullptr;
    QString missing;
    GstElement *convert = make("audioconvert", &missing);
    GstElement *resample = make("audioresample", &missing);
    GstElement *caps = capsFilter(kMicCaps);
    GstElement *processing = nullptr;
    const bool wantsProcessing = capture.noiseSuppression || capture.echoCancellation || capture.autoGainControl
                                 || capture.highPassFilter;
    // With all four options off the processing element is left out altogether, and the caps filter
    // is the end of the chain.
    if (wantsProcessing) {
        processing = gst_element_factory_make("webrtcdsp", nullptr);
        if (processing) {
            // The probe's name ties this element to the one in the playback chain, from which it
            // learns what the speakers play and must be removed as echo.
            g_object_set(processing, "noise-suppression", capture.noiseSuppression, "echo-cancel",
                         capture.echoCancellation, "gain-control", capture.autoGainControl, "high-pass-filter",
                         capture.highPassFilter, "probe", m_probeName.toUtf8().constData(), nullptr);
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(processing), "voice-detection"))
                g_object_set(processing, "voice-detection", FALSE, nullptr);
        }
        // Without the processing element the microphone still works, only unprocessed.
    }
    if (!addChain(m_pipeline, {source, convert, resample, caps})) {
        *error = missing;
        return nullptr;
    }
    // Set once the chain is in the pipeline: a non-null source is how attachMicrophone,
    // reconfigureMicrophone and createOffer tell that there is a microphone.
    m_micSource = source;
    m_micProcessing = processing;
    if (processing) {
        // Locked for the same reason as in addChain: it must not start before it is linked.
        gst_element_set_locked_state(processing, TRUE);
        gst_bin_add(GST_BIN(m_pipeline), processing);
        gst_element_link(caps, processing);
        return processing;
    }
    return caps;
}

// Builds source, mute, level, encoder and payloader, and connects them to a send section of
// webrtcbin. Nothing is sent until a new offer has been made and answered. The chain is started
// last, when every link stands.
bool PeerConnection::attachMicrophone(const AudioCaptureOptions &capture, const AudioPublishOptions &publish,
                                      const QString &trackId, QString *error)
{
    // A second call only changes the capture side; the publish options and track id of the first
    // call stay in force.
    if (m_micSource)
        return reconfigureMicrophone(capture, error);
    GstElement *head = makeMicrophoneChainHead(capture, error);
    if (!head)
        return false;
    QString missing;
    m_micMute = make("volume", &missing);
    GstElement *level = make("level", &missing);
    GstElement *encoder = make("opusenc", &missing);
    GstElement *payloader = make("rtpopuspay", &missing);
    GstElement *rtpCaps = capsFilter(kOpusRtpCaps);
    if (!addChain(m_pipeline, {m_micMute, level, encoder, payloader, rtpCaps})) {
        *error = missing;
        return false;
    }
    m_micHeadEnd = head;
    // From the mute element on the chain survives a change of device, so the mute state, the
    // encoder and the negotiated section are kept.
    m_micFixed = m_micMute;
    gst_element_link(head, m_micMute);
    // The level meta is what the audio-level header extension is written from.
    g_object_set(level, "post-messages", FALSE, nullptr);
    // Properties that some versions of the plugins lack are looked up before they are set, here
    // and below.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(level), "audio-level-meta"))
        g_object_set(level, "audio-level-meta", TRUE, nullptr);
    g_object_set(encoder, "bitrate", publish.bitrate, "dtx", publish.dtx, "inband-fec", TRUE, nullptr);
    gst_util_set_object_arg(G_OBJECT(encoder), "audio-type", "voice");
    g_object_set(payloader, "pt", 111, nullptr);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(payloader), "dtx"))
        g_object_set(payloader, "dtx", publish.dtx, nullptr);
    // Null when no installed plugin handles this extension; the microphone then sends without it.
    if (GstRTPHeaderExtension *extension = gst_rtp_header_extension_create_from_uri(kAudioLevelUri)) {
        gst_rtp_header_extension_set_id(extension, 1);
        g_signal_emit_by_name(payloader, "add-extension", extension);
        gst_object_unref(extension);
    }
    // Measured behind the mute element, so a muted microphone reads 0 even while the device still
    // picks up sound.
    GstPad *measured = gst_element_get_static_pad(m_micMute, "src");
    gst_pad_add_probe(measured, GST_PAD_PROBE_TYPE_BUFFER, measureLevel, &m_localLevel, nullptr);
    gst_object_unref(measured);

    // A section of its own beyond every existing one, so that no receive-only section is taken.
    GArray *transceivers = nullptr;
    g_signal_emit_by_name(m_webrtc, "get-transceivers", &transceivers);
    // Sections count from 0, so the number of existing ones is the next free index: with three of
    // them the pad asked for is "sink_3".
    const guint index = transceivers ? transceivers->len : 0;
    if (transceivers)
        g_array_unref(transceivers);
    const QByteArray padName = "sink_" + QByteArray::number(index);
    GstPad *sinkPad = gst_element_request_pad_simple(m_webrtc, padName.constData());
    GstPad *source = gst_element_get_static_pad(rtpCaps, "src");
    // Until the section is negotiated webrtcbin has nowhere to send packets and answers "not
    // linked", which would stop the microphone's thread for good: drop them here until then.
    m_sendNegotiated->store(false);
    using Flag = std::shared_ptr<std::atomic<bool>>;
    gst_pad_add_probe(
        source, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *pad, GstPadProbeInfo *, gpointer flag) {
            // First gate: closed until the answer to an offer that includes the microphone has
            // been applied.
            if (!(*static_cast<Flag *>(flag))->load())
                return GST_PAD_PROBE_DROP;
            // Negotiated, but its transport may not be up yet: webrtcbin links the section's
            // path only then.
            GstPad *peer = gst_pad_get_peer(pad);
            // Stays at this value when there is no peer, so the packet is dropped then too.
            GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
            if (peer) {
                if (GstElement *webrtc = gst_pad_get_parent_element(peer)) {
                    g_object_get(webrtc, "connection-state", &state, nullptr);
                    gst_object_unref(webrtc);
                }
                gst_object_unref(peer);
            }
            // Second gate, checked for each packet: those captured while the transport is not
            // connected are discarded, not queued, so no old speech is sent once it is up.
            return state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
        },
        new Flag(m_sendNegotiated), [](gpointer flag) { delete static_cast<Flag *>(flag); });
    const bool linked = sinkPad && gst_pad_link(source, sinkPad) == GST_PAD_LINK_OK;
    gst_object_unref(source);
    if (sinkPad) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sinkPad), "msid"))
            g_object_set(sinkPad, "msid", trackId.toUtf8().constData(), nullptr);
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            // A new section would otherwise also offer to receive, and tracks from others are
            // meant for the receive-only sections.
            g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
            gst_object_unref(transceiver);
        }
        gst_object_unref(sinkPad);
    }
    if (!linked) {
        *error = QStringLiteral("the microphone could not be connected to the call");
        return false;
    }
    // Stored only after success, since reconfigureMicrophone compares against it to decide whether
    // there is work to do.
    m_capture = capture;
    startUpstream(rtpCaps);
    // The new elements add delay. The bus handler drops the latency messages that would normally
    // prompt this, so it is asked for directly, as it is for received tracks.
    gst_bin_recalculate_latency(GST_BIN(m_pipeline));
    return true;
}

// Exchanges device and processing during a call without a new negotiation. Does nothing when there
// is no microphone or the options are the ones in use, so repeated calls cost no interruption.
bool PeerConnection::reconfigureMicrophone(const AudioCaptureOptions &capture, QString *error)
{
    if (!m_micSource)
        return true;
    if (capture == m_capture)
        return true;
    // Swap the head of the chain: block where it joins the fixed part, replace, unblock.
    GstPad *joint = gst_element_get_static_pad(m_micFixed, "sink");
    GstPad *peer = gst_pad_get_peer(joint);
    // Holds data back at the end of the old head while it is taken apart.
    gulong block = peer ? gst_pad_add_probe(peer, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, nullptr, nullptr, nullptr) : 0;
    // Remove every element of the old head: walk upstream from the joint.
    GstElement *element = m_micHeadEnd;
    while (element) {
        GstPad *sink = gst_element_get_static_pad(element, "sink");
        GstPad *upstream = sink ? gst_pad_get_peer(sink) : nullptr;
        // The upstream neighbour is looked up before the element is removed, because removal
        // breaks the links the walk follows.
        GstElement *previous = upstream ? gst_pad_get_parent_element(upstream) : nullptr;
        if (sink)
            gst_object_unref(sink);
        if (upstream)
            gst_object_unref(upstream);
        // An element must be stopped before the bin lets go of it, as that may release its last
        // reference.
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pipeline), element);
        if (previous)
            gst_object_unref(previous);
        element = previous;
    }
    if (peer) {
        if (block)
            gst_pad_remove_probe(peer, block);
        gst_object_unref(peer);
    }
    gst_object_unref(joint);
    // The old elements are gone, so the pointers are cleared before the new head is built, which
    // may fail.
    m_micSource = nullptr;
    m_micProcessing = nullptr;
    GstElement *head = makeMicrophoneChainHead(capture, error);
    if (!head)
        return false;
    gst_element_link(head, m_micFixed);
    m_micHeadEnd = head;
    m_capture = capture;
    // Only the new head needs starting; the part behind the joint kept running.
    startUpstream(head);
    return true;
}

// Muting turns the samples to silence and leaves the device, encoder and section running, so
// unmuting needs no negotiation.
void PeerConnection::setMicrophoneMuted(bool muted)
{
    if (m_micMute)
        g_object_set(m_micMute, "mute", muted, nullptr);
    // Brings the shown level down at once, without waiting for the next buffer.
    if (muted)
        m_localLevel.store(0);
}

// Can be called before the track arrives: the wish waits in m_pendingSettings and onPadAdded
// applies it. Playback and volume share one entry there, so neither setter overwrites the other's
// value.
void PeerConnection::setTrackPlayback(const QString &trackId, bool enabled)
{
    auto it = m_tracks.find(trackId);
    if (it == m_tracks.end()) {
        m_pendingSettings[trackId].enabled = enabled;
        return;
    }
    it->enabled = enabled;
    applyTrack(trackId);
}

void PeerConnection::setTrackVolume(const QString &trackId, double volume)
{
    auto it = m_tracks.find(trackId);
    if (it == m_tracks.end()) {
        m_pendingSettings[trackId].gain = volume;
        return;
    }
    it->gain = volume;
    applyTrack(trackId);
}

void PeerConnection::applyTrack(const QString &trackId)
{
    const Track &track = m_tracks.value(trackId);
    // The volume element accepts 0 to 10, so a gain of 12 is applied as 10. The stored gain is
    // left as it was given.
    if (track.volume)
        g_object_set(track.volume, "volume", std::clamp(track.gain, 0.0, 10.0), "mute", !track.enabled, nullptr);
}

bool PeerConnection::setOutputDevice(const QString &deviceId, QString *error)
{
    if (!m_pipeline || deviceId == m_config.outputDevice)
        return true;
    // The new sink is made first: if that fails, the old one is still linked and goes on playing.
    GstElement *sink = makeAudioSink(deviceId, &m_meter, error);
    if (!sink)
        return false;
    GstPad *tail = gst_element_get_static_pad(m_outputTail, "src");
    // Without the block a buffer could meet the unlinked pad between the two sinks, and the
    // resulting flow error would stop the mixer's thread.
    const gulong block = gst_pad_add_probe(tail, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, nullptr, nullptr, nullptr);
    gst_element_unlink(m_outputTail, m_sink);
    gst_element_set_state(m_sink, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(m_pipeline), m_sink);
    m_sink = sink;
    gst_bin_add(GST_BIN(m_pipeline), m_sink);
    gst_element_link(m_outputTail, m_sink);
    // The pipeline is already running and does not start elements added later by itself.
    gst_element_sync_state_with_parent(m_sink);
    gst_pad_remove_probe(tail, block);
    gst_object_unref(tail);
    m_config.outputDevice = deviceId;
    return true;
}

// Looks up which track the remote description announces in a section. Returns an empty id when
// there is no description yet or no section of that name, and "mid:" plus the name when the
// section carries no usable msid; the stream id is then left untouched.
QString PeerConnection::trackIdForMid(const QString &mid, QString *streamId) const
{
    GstWebRTCSessionDescription *remote = nullptr;
    g_object_get(m_webrtc, "current-remote-description", &remote, nullptr);
    if (!remote)
        return QString();
    QString trackId;
    for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp) && trackId.isEmpty(); ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(remote->sdp, i);
        const gchar *mediaMid = gst_sdp_media_get_attribute_val(media, "mid");
        if (!mediaMid || QString::fromUtf8(mediaMid) != mid)
            continue;
        // "a=msid:<stream> <track>", or the same per source: "a=ssrc:<n> msid:<stream> <track>".
        QString msid = QString::fromUtf8(gst_sdp_media_get_attribute_val(media, "msid"));
        for (guint a = 0; msid.isEmpty() && a < gst_sdp_media_attributes_len(media); ++a) {
            const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, a);
            const QString value = QString::fromUtf8(attribute->value);
            // From "1234 msid:s1 t1" the part behind the marker is "s1 t1", the same form the
            // section-wide attribute has.
            if (qstrcmp(attribute->key, "ssrc") == 0 && value.contains(QLatin1String(" msid:")))
                msid = value.section(QLatin1String(" msid:"), 1);
        }
        const QStringList parts = msid.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // For "s1 t1" the stream is s1 and the track t1.
        if (parts.size() >= 2) {
            *streamId = parts.at(0);
            trackId = parts.at(1);
        } else {
            trackId = QStringLiteral("mid:") + mid;
        }
    }
    gst_webrtc_session_description_free(remote);
    return trackId;
}

// Finds the section in which the other side announced a packet source, or returns an empty name
// when it did not.
QString PeerConnection::midForSource(unsigned ssrc) const
{
    GstWebRTCSessionDescription *remote = nullptr;
    g_object_get(m_webrtc, "current-remote-description", &remote, nullptr);
    if (!remote)
        return QString();
    // The space belongs to the comparison: without it source 12 would also match the line of
    // source 123.
    const QByteArray prefix = QByteArray::number(ssrc) + ' ';
    QString mid;
    for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp) && mid.isEmpty(); ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(remote->sdp, i);
        for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
            const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, a);
            if (qstrcmp(attribute->key, "ssrc") == 0 && attribute->value
                && QByteArray::fromRawData(attribute->value, qstrlen(attribute->value)).startsWith(prefix)) {
                mid = QString::fromUtf8(gst_sdp_media_get_attribute_val(media, "mid"));
                break;
            }
        }
    }
    gst_webrtc_session_description_free(remote);
    return mid;
}

// Installed only on pads whose stream is of another kind than their section.
void PeerConnection::keepSectionCaps(GstPad *pad)
{
    // webrtcbin asks the pad of each receiving section what it can carry when it writes an
    // offer, and refuses the whole offer when the answer does not fit the section's codecs: a
    // pad of an audio section that carries video would end the call at the next offer. The
    // section goes on describing what it was made for.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
        [](GstPad *, GstPadProbeInfo *info, gpointer) {
            GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
            if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS)
                return GST_PAD_PROBE_OK;
            GstCaps *filter = nullptr;
            gst_query_parse_caps(query, &filter);
            // Answers with whatever the asker would accept, or with any caps if it set no limit,
            // so the answer always fits the section.
            GstCaps *result = filter ? gst_caps_ref(filter) : gst_caps_new_any();
            gst_query_set_caps_result(query, result);
            gst_caps_unref(result);
            // Ends the query here; passed on, it would reach the decoder chain and be answered
            // with the caps of the actual stream.
            return GST_PAD_PROBE_HANDLED;
        },
        nullptr, nullptr);
}

// Turns a new incoming stream into a playing track, on the owner's thread and with the pad's data
// held back by padAddedThunk. Section and kind come from the transceiver first, and what the
// stream's caps say overrides both.
void PeerConnection::onPadAdded(GstPad *pad)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    QString mid;
    bool video = false;
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
        g_object_get(transceiver, "kind", &kind, nullptr);
        video = kind == GST_WEBRTC_KIND_VIDEO;
        gchar *value = nullptr;
        g_object_get(transceiver, "mid", &value, nullptr);
        mid = QString::fromUtf8(value);
        g_free(value);
        // A section added before negotiation may not know its kind: the description does.
        if (kind == GST_WEBRTC_KIND_UNKNOWN)
            video = midIsVideo(mid);
        gst_object_unref(transceiver);
    }
    // Kept from before the caps are looked at, to notice a stream that landed in a section of the
    // other kind.
    const bool sectionIsVideo = video;
    // What the packets are decides, where it is known already: webrtcbin can hand a stream to
    // another section than the one the other side announced it in.
    GstCaps *arriving = gst_pad_get_current_caps(pad);
    // Current caps exist only once they have been set on the pad; until then its possible caps are
    // asked for.
    if (!arriving)
        arriving = gst_pad_query_caps(pad, nullptr);
    if (arriving) {
        // Empty caps have no first structure to read, hence the null.
        const GstStructure *structure = gst_caps_is_empty(arriving) ? nullptr : gst_caps_get_structure(arriving, 0);
        // The source the server announced in its answer names the section, and so the track.
        guint ssrc = 0;
        // Announced sources lead to the right section even if webrtcbin delivered the stream on
        // another one; an unannounced source keeps the transceiver's name.
        if (structure && gst_structure_get_uint(structure, "ssrc", &ssrc)) {
            const QString announced = midForSource(ssrc);
            if (!announced.isEmpty())
                mid = announced;
        }
        const gchar *encoding = structure ? gst_structure_get_string(structure, "encoding-name") : nullptr;
        if (g_strcmp0(encoding, "VP8") == 0)
            video = true;
        else if (g_strcmp0(encoding, "OPUS") == 0)
            video = false;
        gst_caps_unref(arriving);
    }
    if (video != sectionIsVideo)
        keepSectionCaps(pad);
    QString streamId;
    QString trackId = trackIdForMid(mid, &streamId);
    if (trackId.isEmpty())
        trackId = QStringLiteral("mid:") + mid;
    if (qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
        qDebug().noquote() << "media: stream arrived in section" << mid << (video ? "video" : "audio") << "as" << trackId
                           << (video != sectionIsVideo ? "(the section's pad is of the other kind)" : "");
    if (video) {
        onVideoPadAdded(pad, trackId, streamId);
        return;
    }

    QString missing;
    GstElement *queue = make("queue", &missing);
    GstElement *depay = make("rtpopusdepay", &missing);
    GstElement *decoder = make("opusdec", &missing);
    GstElement *convert = make("audioconvert", &missing);
    GstElement *resample = make("audioresample", &missing);
    GstElement *volume = make("volume", &missing);
    GstElement *caps = capsFilter(kMixCaps);
    if (!addChain(m_pipeline, {queue, depay, decoder, convert, resample, volume, caps})) {
        emit failed(missing);
        return;
    }
    GstPad *queueSink = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, queueSink);
    gst_object_unref(queueSink);
    // Each track gets a mixer input of its own, so volume and mute, set ahead of it in the chain,
    // affect that track alone.
    GstPad *mixerPad = gst_element_request_pad_simple(m_mixer, "sink_%u");
    GstPad *capsSource = gst_element_get_static_pad(caps, "src");
    gst_pad_link(capsSource, mixerPad);
    gst_object_unref(capsSource);
    gst_object_unref(mixerPad);
    // Listed from the mixer's side back to the queue, so each element finds a running one behind
    // it when data comes.
    for (GstElement *element : {caps, volume, resample, convert, decoder, depay, queue}) {
        gst_element_set_locked_state(element, FALSE);
        gst_element_sync_state_with_parent(element);
    }

    gst_bin_recalculate_latency(GST_BIN(m_pipeline));
    // Takes over volume and playback settings made before the track arrived, and removes them from
    // the waiting list.
    Track track = m_pendingSettings.take(trackId);
    track.volume = volume;
    m_tracks.insert(trackId, track);
    // The pad is still blocked here, so a track switched off beforehand is muted before its first
    // sample reaches the mixer.
    applyTrack(trackId);
    emit trackReceived(trackId, streamId);
}

void PeerConnection::onLocalCandidate(unsigned mline, QString mid, const QString &candidate)
{
    if (mid.isEmpty() && int(mline) < m_localMids.size())
        mid = m_localMids.at(int(mline));
    emit localCandidate(signal::IceCandidate{candidate, mid, int(mline)});
}

void PeerConnection::padAddedThunk(GstElement *, GstPad *pad, void *data)
{
    auto *self = static_cast<PeerConnection *>(data);
    // The pad requested in attachMicrophone is announced by this signal too; blocking it would
    // hold up the microphone.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    // Data follows this signal at once; hold it until the owner's thread has linked the pad,
    // or the stream would stop for good on an unlinked pad.
    const gulong block = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, nullptr, nullptr, nullptr);
    // The reference goes with the call, also when the call never runs (the peer connection was
    // deleted first): a pad left referenced keeps its element's streams behind it.
    std::shared_ptr<GstPad> held(GST_PAD(gst_object_ref(pad)), [](GstPad *p) { gst_object_unref(p); });
    onOwnerThread(self, self->m_alive, [self, held, block] {
        self->onPadAdded(held.get());
        // Lifted after onPadAdded returns, by which time the audio chain is linked and started.
        gst_pad_remove_probe(held.get(), block);
    });
}

void PeerConnection::candidateThunk(GstElement *webrtc, unsigned mline, char *candidate, void *data)
{
    auto *self = static_cast<PeerConnection *>(data);
    // Copied now, since the queued call runs after the signal's own string may be gone.
    const QString text = QString::fromUtf8(candidate);
    // The section's name comes from the description the element gathers for, read here: the
    // owner's copy of it may not have arrived yet, and a guessed name is refused by the server.
    QString mid;
    GstWebRTCSessionDescription *local = nullptr;
    g_object_get(webrtc, "local-description", &local, nullptr);
    if (local) {
        // An index beyond the description's sections leaves the name empty, and onLocalCandidate
        // tries its stored names.
        if (mline < gst_sdp_message_medias_len(local->sdp))
            mid = QString::fromUtf8(gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(local->sdp, mline), "mid"));
        gst_webrtc_session_description_free(local);
    }
    onOwnerThread(self, self->m_alive, [self, mline, mid, text] { self->onLocalCandidate(mline, mid, text); });
}

// Lets the bus handler, a plain function, raise the failed signal; it goes out on the owner's
// thread, not on the streaming thread that met the error.
void PeerConnection::busError(void *data, const QString &text)
{
    auto *self = static_cast<PeerConnection *>(data);
    onOwnerThread(self, self->m_alive, [self, text] { emit self->failed(text); });
}

} // namespace media

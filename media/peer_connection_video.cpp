// The video half of the peer connection: the shared screen going out as VP8 and received video
// tracks decoded for the screen.
// GLib's headers go first: Qt's keyword macros would rewrite their member names.
#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include "peer_connection.h"
#include "rid_extension.h"
#include "video_receiver.h"

#include <QRegularExpression>

namespace media {
namespace {

// Payload 96 on both directions: one VP8 mapping for the whole bundle.
constexpr char kVp8RtpCaps[] = "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000,"
                               "rtcp-fb-nack=(boolean)true,rtcp-fb-nack-pli=(boolean)true,"
                               "rtcp-fb-ccm-fir=(boolean)true,rtcp-fb-transport-cc=(boolean)true";
// Stream ids of the two layers of a shared screen, as LiveKit names them: full and quarter.
constexpr char kFullRid[] = "f";
constexpr char kLowRid[] = "q";
// Any number the bundle leaves free: the audio sections use 1.
constexpr unsigned kRidExtensionId = 10;
constexpr char kRidUri[] = "urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id";
// The preview of one's own screen needs no more than this.
constexpr int kPreviewWidth = 640;
constexpr int kPreviewHeight = 360;
constexpr int kPreviewFps = 15;

GstElement *element(const char *factory, QString *missing)
{
    GstElement *made = gst_element_factory_make(factory, nullptr);
    if (!made && missing->isEmpty())
        *missing = QStringLiteral("the GStreamer element \"%1\" is not installed").arg(QLatin1String(factory));
    return made;
}

GstElement *filter(const QByteArray &caps)
{
    GstElement *made = gst_element_factory_make("capsfilter", nullptr);
    GstCaps *parsed = gst_caps_from_string(caps.constData());
    g_object_set(made, "caps", parsed, nullptr);
    gst_caps_unref(parsed);
    return made;
}

void setIfPresent(GstElement *target, const char *property, int value)
{
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(target), property))
        g_object_set(target, property, value, nullptr);
}

// With OSTREL_MEDIA_TRACE set: how many buffers pass a pad, every two seconds.
void traceRate(GstElement *element, const char *pad, const char *what)
{
    if (!qEnvironmentVariableIsSet("OSTREL_MEDIA_TRACE"))
        return;
    struct Count {
        const char *what;
        int buffers = 0;
        int keyframes = 0;
        GstClockTime since = GST_CLOCK_TIME_NONE;
    };
    GstPad *target = gst_element_get_static_pad(element, pad);
    gst_pad_add_probe(
        target, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) {
            auto *count = static_cast<Count *>(data);
            const GstClockTime now = gst_util_get_timestamp();
            if (!GST_BUFFER_FLAG_IS_SET(GST_PAD_PROBE_INFO_BUFFER(info), GST_BUFFER_FLAG_DELTA_UNIT))
                ++count->keyframes;
            if (count->since == GST_CLOCK_TIME_NONE)
                count->since = now;
            ++count->buffers;
            if (now - count->since >= 2 * GST_SECOND) {
                qDebug("media: %s %.1f buffers per second, %d without delta", count->what,
                       count->buffers * double(GST_SECOND) / double(now - count->since), count->keyframes);
                count->buffers = 0;
                count->keyframes = 0;
                count->since = now;
            }
            return GST_PAD_PROBE_OK;
        },
        new Count{what}, [](gpointer data) { delete static_cast<Count *>(data); });
    gst_object_unref(target);
}

// Adds the elements (locked, so that a running pipeline leaves them alone) and links them in order.
bool addLinked(GstElement *bin, const QList<GstElement *> &chain)
{
    bool linked = true;
    for (GstElement *item : chain) {
        gst_element_set_locked_state(item, TRUE);
        gst_bin_add(GST_BIN(bin), item);
    }
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (!gst_element_link(chain.at(i - 1), chain.at(i))) {
            qWarning("media: %s does not link to %s", GST_ELEMENT_NAME(chain.at(i - 1)), GST_ELEMENT_NAME(chain.at(i)));
            linked = false;
        }
    }
    return linked;
}

// Far end first, so that data never meets a stopped element.
void startChain(const QList<GstElement *> &chain)
{
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        gst_element_set_locked_state(*it, FALSE);
        gst_element_sync_state_with_parent(*it);
    }
}

} // namespace

bool PeerConnection::attachScreen(GstElement *source, const ScreenEncoding &encoding, const QString &trackId,
                                  QString *error)
{
    if (m_screenSource) {
        gst_object_unref(source);
        *error = QStringLiteral("a screen is already shared");
        return false;
    }
    QString missing;
    const QByteArray size = "width=" + QByteArray::number(encoding.width) + ",height=" + QByteArray::number(encoding.height);
    const QByteArray rate = "framerate=" + QByteArray::number(encoding.fps) + "/1";
    QList<GstElement *> chain{source};
    if (encoding.pacedSource)
        chain << filter("video/x-raw," + rate);
    // A late encoder drops frames here instead of slowing the capture down.
    GstElement *captureQueue = element("queue", &missing);
    GstElement *pace = element("videorate", &missing);
    GstElement *convert = element("videoconvert", &missing);
    GstElement *scale = element("videoscale", &missing);
    GstElement *raw = filter("video/x-raw,format=I420,pixel-aspect-ratio=1/1," + size + "," + rate);
    GstElement *split = element("tee", &missing);
    GstElement *encodeQueue = element("queue", &missing);
    GstElement *encoder = element("vp8enc", &missing);
    GstElement *payloader = element("rtpvp8pay", &missing);
    GstElement *sendQueue = element("queue", &missing);
    GstElement *rtpCaps = filter(kVp8RtpCaps);
    // The preview of one's own share: small and slow, it costs little.
    GstElement *previewQueue = element("queue", &missing);
    GstElement *previewRate = element("videorate", &missing);
    GstElement *previewScale = element("videoscale", &missing);
    GstElement *previewConvert = element("videoconvert", &missing);
    GstElement *previewCaps = filter(QByteArray(VideoReceiver::kCaps) + ",width=" + QByteArray::number(kPreviewWidth)
                                     + ",height=" + QByteArray::number(kPreviewHeight) + ",pixel-aspect-ratio=1/1");
    auto *preview = new VideoReceiver(this);
    QList<GstElement *> parts{captureQueue, pace, convert, scale, raw, split, encodeQueue, encoder, payloader,
                              sendQueue, rtpCaps, previewQueue, previewRate, previewScale, previewConvert, previewCaps,
                              preview->sink()};
    // The low layer: its own rate, size and encoder from the same pictures; both layers' packets
    // meet in one section, told apart by their stream ids.
    QList<GstElement *> lowChain;
    GstElement *funnel = nullptr;
    if (encoding.low) {
        const ScreenEncoding::Layer &low = *encoding.low;
        funnel = element("rtpfunnel", &missing);
        lowChain = {element("queue", &missing),
                    element("videorate", &missing),
                    element("videoscale", &missing),
                    filter("video/x-raw,format=I420,pixel-aspect-ratio=1/1,width=" + QByteArray::number(low.width)
                           + ",height=" + QByteArray::number(low.height) + ",framerate=" + QByteArray::number(low.fps)
                           + "/1"),
                    element("vp8enc", &missing),
                    element("rtpvp8pay", &missing)};
        parts << funnel << lowChain;
    }
    if (!missing.isEmpty() || parts.contains(nullptr)) {
        for (GstElement *part : parts)
            if (part && part != preview->sink())
                gst_object_unref(part);
        gst_object_unref(source);
        delete preview;
        *error = missing.isEmpty() ? QStringLiteral("the screen's video chain could not be made") : missing;
        return false;
    }
    for (GstElement *queue : {captureQueue, previewQueue})
        g_object_set(queue, "max-size-buffers", 2u, "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
    gst_util_set_object_arg(G_OBJECT(captureQueue), "leaky", "downstream");
    gst_util_set_object_arg(G_OBJECT(previewQueue), "leaky", "downstream");
    // Sending may stall on the transport's lock now and then: the encoder does not wait for it.
    g_object_set(sendQueue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64(GST_SECOND), nullptr);
    g_object_set(encodeQueue, "max-size-buffers", 1u, "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
    gst_util_set_object_arg(G_OBJECT(encodeQueue), "leaky", "downstream");
    // Only ever drop: a screen that changes rarely must not be padded up with copies.
    g_object_set(pace, "drop-only", TRUE, "max-rate", encoding.fps, nullptr);
    g_object_set(previewRate, "drop-only", TRUE, "max-rate", kPreviewFps, nullptr);
    // A picture smaller than the chosen size is shown at its own size inside black borders.
    g_object_set(scale, "add-borders", TRUE, nullptr);

    // Real-time VP8: a deadline of one frame, constant bitrate, no look-ahead, a keyframe at least
    // every five seconds so that a new viewer sees the picture soon even if its request is lost.
    // One thread and the fastest fixed speed: on a busy two-core machine a second thread waiting
    // for the first, or libvpx's own adaptive speed (a positive value), left a half or a third of
    // the frames; unchanged blocks of a screen are skipped outright.
    g_object_set(encoder, "deadline", gint64(1), "target-bitrate", encoding.bitrate, "lag-in-frames", 0, "threads", 1,
                 "keyframe-max-dist", encoding.fps * 5, "undershoot", 95, nullptr);
    applyDegradationPreference(encoder, encoding.maintainFramerate);
    gst_util_set_object_arg(G_OBJECT(encoder), "end-usage", "cbr");
    gst_util_set_object_arg(G_OBJECT(encoder), "error-resilient", "default");
    setIfPresent(encoder, "cpu-used", -16);
    setIfPresent(encoder, "static-threshold", 100);
    g_object_set(payloader, "pt", 96u, "mtu", 1200u, nullptr);
    gst_util_set_object_arg(G_OBJECT(payloader), "picture-id-mode", "15-bit");

    chain << QList<GstElement *>{captureQueue, pace, convert, scale, raw, split, encodeQueue, encoder, payloader};
    if (funnel)
        chain << funnel;
    chain << QList<GstElement *>{sendQueue, rtpCaps};
    bool linked = addLinked(m_pipeline, chain);
    if (encoding.low) {
        const ScreenEncoding::Layer &low = *encoding.low;
        GstElement *lowQueue = lowChain.at(0);
        GstElement *lowRate = lowChain.at(1);
        GstElement *lowEncoder = lowChain.at(4);
        GstElement *lowPayloader = lowChain.at(5);
        g_object_set(lowQueue, "max-size-buffers", 1u, "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
        gst_util_set_object_arg(G_OBJECT(lowQueue), "leaky", "downstream");
        g_object_set(lowRate, "drop-only", TRUE, "max-rate", low.fps, nullptr);
        g_object_set(lowEncoder, "deadline", gint64(1), "target-bitrate", low.bitrate, "lag-in-frames", 0, "threads", 1,
                     "keyframe-max-dist", low.fps * 5, "undershoot", 95, nullptr);
        gst_util_set_object_arg(G_OBJECT(lowEncoder), "end-usage", "cbr");
        setIfPresent(lowEncoder, "cpu-used", -16);
        setIfPresent(lowEncoder, "static-threshold", 100);
        applyDegradationPreference(lowEncoder, encoding.maintainFramerate);
        g_object_set(lowPayloader, "pt", 96u, "mtu", 1200u, nullptr);
        gst_util_set_object_arg(G_OBJECT(lowPayloader), "picture-id-mode", "15-bit");
        // Each layer its own source, named by its stream id in every packet.
        const std::pair<GstElement *, const char *> named[] = {{payloader, kFullRid}, {lowPayloader, kLowRid}};
        for (const auto &[layerPayloader, rid] : named) {
            g_object_set(layerPayloader, "ssrc", g_random_int(), nullptr);
            GstRTPHeaderExtension *extension = makeRidExtension(rid, kRidExtensionId);
            g_signal_emit_by_name(layerPayloader, "add-extension", extension);
            gst_object_unref(extension);
        }
        linked = addLinked(m_pipeline, lowChain) && linked;
        linked = gst_element_link(split, lowQueue) && linked;
        linked = gst_element_link(lowPayloader, funnel) && linked;
        chain << lowChain;
    }
    const QList<GstElement *> previewChain{previewQueue, previewRate, previewScale, previewConvert, previewCaps,
                                           preview->sink()};
    linked = addLinked(m_pipeline, previewChain) && linked;
    linked = gst_element_link(split, previewQueue) && linked;
    gst_object_unref(source); // the pipeline holds it now

    // A section of its own beyond every existing one.
    GArray *transceivers = nullptr;
    g_signal_emit_by_name(m_webrtc, "get-transceivers", &transceivers);
    const guint index = transceivers ? transceivers->len : 0;
    if (transceivers)
        g_array_unref(transceivers);
    const QByteArray padName = "sink_" + QByteArray::number(index);
    m_screenSinkPad = gst_element_request_pad_simple(m_webrtc, padName.constData());
    GstPad *out = gst_element_get_static_pad(rtpCaps, "src");
    // As for the microphone: nothing leaves before the section is negotiated and connected.
    m_screenNegotiated = std::make_shared<std::atomic<bool>>(false);
    struct Gate {
        std::shared_ptr<std::atomic<bool>> negotiated;
        // Asking webrtcbin for its state takes its lock, which its own thread holds for long
        // stretches: a frame's worth of packets asking each time stalls the encoder. Once
        // connected is enough.
        std::atomic<bool> connected{false};
    };
    gst_pad_add_probe(
        out, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *pad, GstPadProbeInfo *, gpointer data) {
            auto *gate = static_cast<Gate *>(data);
            if (!gate->negotiated->load())
                return GST_PAD_PROBE_DROP;
            if (gate->connected.load())
                return GST_PAD_PROBE_OK;
            GstPad *peer = gst_pad_get_peer(pad);
            GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
            if (peer) {
                if (GstElement *webrtc = gst_pad_get_parent_element(peer)) {
                    g_object_get(webrtc, "connection-state", &state, nullptr);
                    gst_object_unref(webrtc);
                }
                gst_object_unref(peer);
            }
            gate->connected.store(state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED);
            return gate->connected.load() ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
        },
        new Gate{m_screenNegotiated}, [](gpointer data) { delete static_cast<Gate *>(data); });
    linked = m_screenSinkPad && gst_pad_link(out, m_screenSinkPad) == GST_PAD_LINK_OK && linked;
    gst_object_unref(out);
    if (m_screenSinkPad) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(m_screenSinkPad), "msid"))
            g_object_set(m_screenSinkPad, "msid", trackId.toUtf8().constData(), nullptr);
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_object_get(m_screenSinkPad, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
            // The section offers VP8 even before the encoder's first caps reach webrtcbin.
            GstCaps *preferred = gst_caps_from_string(kVp8RtpCaps);
            // The layers' stream ids are read by the extension's number, which the offer must carry.
            if (encoding.low)
                gst_caps_set_simple(preferred, ("extmap-" + QByteArray::number(kRidExtensionId)).constData(),
                                    G_TYPE_STRING, kRidUri, nullptr);
            g_object_set(transceiver, "codec-preferences", preferred, nullptr);
            gst_caps_unref(preferred);
            gst_object_unref(transceiver);
        }
    }
    m_screenSource = source;
    m_screenSimulcast = encoding.low.has_value();
    m_screenChain = chain + previewChain;
    m_preview = preview;
    if (!linked) {
        detachScreen();
        *error = QStringLiteral("the screen could not be connected to the call");
        return false;
    }
    traceRate(source, "src", "captured");
    traceRate(raw, "src", "converted");
    traceRate(encoder, "sink", "to the encoder");
    traceRate(encoder, "src", "encoded");
    startChain(previewChain);
    startChain(chain);
    gst_bin_recalculate_latency(GST_BIN(m_pipeline));
    return true;
}

void PeerConnection::detachScreen()
{
    if (!m_screenSource)
        return;
    m_screenNegotiated->store(false);
    // Source first: its thread ends before anything it feeds goes away.
    for (GstElement *item : std::as_const(m_screenChain)) {
        gst_element_set_locked_state(item, TRUE);
        gst_element_set_state(item, GST_STATE_NULL);
    }
    if (m_screenSinkPad) {
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_object_get(m_screenSinkPad, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            // Sections are never removed; one that no longer sends is what unpublishes the track.
            // Receive-only rather than inactive: webrtcbin writes an inactive section with port 0
            // and without "bundle-only", which the other side may take for a rejected one and drop.
            g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, nullptr);
            gst_object_unref(transceiver);
        }
        if (GstPad *peer = gst_pad_get_peer(m_screenSinkPad)) {
            gst_pad_unlink(peer, m_screenSinkPad);
            gst_object_unref(peer);
        }
        gst_object_unref(m_screenSinkPad);
        m_screenSinkPad = nullptr;
    }
    for (GstElement *item : std::as_const(m_screenChain))
        gst_bin_remove(GST_BIN(m_pipeline), item);
    m_screenChain.clear();
    m_screenSource = nullptr;
    m_screenInOffer = false;
    delete std::exchange(m_preview, nullptr);
}

QString PeerConnection::withSimulcast(const QString &offer) const
{
    if (!m_screenSource || !m_screenSimulcast)
        return offer;
    QStringList sections = offer.split(QStringLiteral("\r\nm="));
    for (qsizetype i = 1; i < sections.size(); ++i) {
        QString &section = sections[i];
        if (!section.startsWith(QLatin1String("video")) || !section.contains(QLatin1String("a=sendonly")))
            continue;
        QStringList lines = section.split(QStringLiteral("\r\n"));
        QString msid;
        const bool hasMsid = section.contains(QLatin1String("\r\na=msid:"));
        for (qsizetype l = lines.size() - 1; l >= 0; --l) {
            const QString &line = lines.at(l);
            if (line.startsWith(QLatin1String("a=ssrc:")) || line.startsWith(QLatin1String("a=ssrc-group:"))) {
                if (line.contains(QLatin1String(" msid:")))
                    msid = line.section(QLatin1String(" msid:"), 1);
                lines.removeAt(l);
            }
        }
        // Before the closing empty line of the last section, or at the end of a middle one.
        qsizetype at = lines.size();
        while (at > 0 && lines.at(at - 1).isEmpty())
            --at;
        QStringList added;
        if (!hasMsid && !msid.isEmpty())
            added << QStringLiteral("a=msid:") + msid;
        added << QStringLiteral("a=rid:%1 send").arg(QLatin1String(kFullRid))
              << QStringLiteral("a=rid:%1 send").arg(QLatin1String(kLowRid))
              << QStringLiteral("a=simulcast:send %1;%2").arg(QLatin1String(kFullRid), QLatin1String(kLowRid));
        for (const QString &line : std::as_const(added))
            lines.insert(at++, line);
        section = lines.join(QStringLiteral("\r\n"));
    }
    return sections.join(QStringLiteral("\r\nm="));
}

bool PeerConnection::screenUnnamedIn(const QString &offer) const
{
    // The layers' stream ids name the sources of a simulcast section.
    if (!m_screenSource || m_screenSimulcast)
        return false;
    // Each media section from its "m=" line to the next.
    const QStringList sections = offer.split(QStringLiteral("\r\nm="));
    for (qsizetype i = 1; i < sections.size(); ++i) {
        const QString &section = sections.at(i);
        if (section.startsWith(QLatin1String("video")) && section.contains(QLatin1String("a=sendonly"))
            && !section.contains(QLatin1String("a=ssrc:")))
            return true;
    }
    return false;
}

void PeerConnection::addVideoReceiveSlots(int count)
{
    addReceiveSections(kVp8RtpCaps, count);
}

bool PeerConnection::midIsVideo(const QString &mid) const
{
    GstWebRTCSessionDescription *remote = nullptr;
    g_object_get(m_webrtc, "current-remote-description", &remote, nullptr);
    if (!remote)
        return false;
    bool video = false;
    for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp); ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(remote->sdp, i);
        if (QString::fromUtf8(gst_sdp_media_get_attribute_val(media, "mid")) == mid) {
            video = g_strcmp0(gst_sdp_media_get_media(media), "video") == 0;
            break;
        }
    }
    gst_webrtc_session_description_free(remote);
    return video;
}

VideoReceiver *PeerConnection::videoReceiver(const QString &trackId) const
{
    if (trackId.isEmpty())
        return m_preview;
    return m_videoTracks.value(trackId);
}

void PeerConnection::onVideoPadAdded(GstPad *pad, const QString &trackId, const QString &streamId)
{
    QString missing;
    GstElement *queue = element("queue", &missing);
    GstElement *depay = element("rtpvp8depay", &missing);
    GstElement *decoder = element("vp8dec", &missing);
    GstElement *convert = element("videoconvert", &missing);
    auto *receiver = new VideoReceiver(this);
    const QList<GstElement *> chain{queue, depay, decoder, convert, receiver->sink()};
    if (!missing.isEmpty() || chain.contains(nullptr)) {
        for (GstElement *part : chain)
            if (part && part != receiver->sink())
                gst_object_unref(part);
        delete receiver;
        emit failed(missing.isEmpty() ? QStringLiteral("a received video could not be decoded") : missing);
        return;
    }
    // Start from a keyframe, and ask the sender for one whenever the picture breaks.
    setIfPresent(depay, "request-keyframe", TRUE);
    setIfPresent(depay, "wait-for-keyframe", TRUE);
    setIfPresent(decoder, "threads", 2);
    addLinked(m_pipeline, chain);
    traceRate(depay, "src", "received");
    traceRate(decoder, "src", "decoded");
    GstPad *queueSink = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, queueSink);
    gst_object_unref(queueSink);
    startChain(chain);
    // A second section for the same track (it moved) replaces the first.
    if (VideoReceiver *old = m_videoTracks.value(trackId))
        old->setVideoSink(nullptr);
    m_videoTracks.insert(trackId, receiver);
    emit videoTrackReceived(trackId, streamId);
}

void applyDegradationPreference(GstElement *vp8Encoder, bool maintainFramerate)
{
    // libvpx drops a frame when its buffer runs below this share of the target; resizing lets it
    // code fewer pixels instead, and a higher quantizer coarser ones.
    g_object_set(vp8Encoder, "dropframe-threshold", maintainFramerate ? 0 : 30, "resize-allowed", gboolean(maintainFramerate),
                 "max-quantizer", maintainFramerate ? 63 : 56, nullptr);
}

} // namespace media

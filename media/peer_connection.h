#pragma once

// One WebRTC peer connection on GStreamer's webrtcbin, with what a voice room needs around it:
// the microphone chain that feeds it (processing, mute, level, Opus) and the playback chain that
// mixes every received audio track through its own volume into one output.
// All methods run on the thread that made the object; GStreamer's threads reach it only through
// queued calls.

#include "audio_devices.h"
#include "signal_codec.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace media {

class VideoReceiver;

class PeerConnection : public QObject {
    Q_OBJECT

public:
    struct Config {
        // Gather host candidates on 127.0.0.1 as well: for a media server on this machine,
        // which libnice otherwise never offers.
        bool loopback = false;
        QStringList stunServers; // "stun://host:port"
        QString outputDevice;    // empty: the default output
    };

    explicit PeerConnection(Config config, QObject *parent = nullptr);
    ~PeerConnection() override;

    // Starts the pipeline; false with the reason in `error` when an element is missing.
    bool start(QString *error);

    // Adds receive-only audio sections, one per track the other side may send.
    void addReceiveSlots(int count);
    int receiveSlots() const { return m_receiveSlots; }

    // Creates an offer and makes it the local description. Throws when webrtcbin refuses.
    QCoro::Task<QString> createOffer();
    // Takes the other side's offer and answers it (the answer becomes the local description).
    QCoro::Task<QString> createAnswer(QString offerSdp);
    // Applies the other side's answer to our last offer.
    QCoro::Task<> setRemoteAnswer(QString sdp);
    void addRemoteCandidate(const signal::IceCandidate &candidate);

    // Starts sending the microphone: a new send-only audio section (renegotiate afterwards).
    // `trackId` names the track in the session description, as announced to the other side.
    bool attachMicrophone(const AudioCaptureOptions &capture, const AudioPublishOptions &publish, const QString &trackId,
                          QString *error);
    bool microphoneAttached() const { return m_micSource != nullptr; }
    // Switches the microphone's device or processing on the running chain.
    bool reconfigureMicrophone(const AudioCaptureOptions &capture, QString *error);
    void setMicrophoneMuted(bool muted);
    double localLevel() const { return m_localLevel.load(); }

    // Per received track (by the track id the other side announced): playback on/off, loudness.
    void setTrackPlayback(const QString &trackId, bool enabled);
    void setTrackVolume(const QString &trackId, double volume);
    QStringList receivedTracks() const { return m_tracks.keys(); }

    // The shared screen: the source (a full reference, taken over) scaled, paced and encoded to
    // VP8 in a new send-only video section (renegotiate afterwards).
    struct ScreenEncoding {
        int width = 1920;
        int height = 1080;
        int fps = 30;
        int bitrate = 4000000; // bits per second
        bool pacedSource = false; // the source itself can be asked for the frame rate
        bool maintainFramerate = false; // under pressure keep the pace and give up sharpness and size
        // A second, smaller layer sent beside the full one (simulcast): viewers that need less get it.
        struct Layer {
            int width = 0;
            int height = 0;
            int fps = 0;
            int bitrate = 0;
        };
        std::optional<Layer> low;
    };
    bool attachScreen(GstElement *source, const ScreenEncoding &encoding, const QString &trackId, QString *error);
    // Stops the shared screen; its section stops sending (renegotiate afterwards).
    void detachScreen();
    bool screenAttached() const { return m_screenSource != nullptr; }
    // The offer as the server must read it: webrtcbin (1.22) cannot describe simulcast, so the
    // shared screen's section gets its layers' stream ids here, and its sources go by those alone.
    QString withSimulcast(const QString &offer) const;
    // True when the offer sends video from a section that names no source yet.
    bool screenUnnamedIn(const QString &offer) const;
    // Receive-only video sections, one per track the other side may send.
    void addVideoReceiveSlots(int count);
    // A received video track by its announced id, or the local screen's preview for an empty id.
    VideoReceiver *videoReceiver(const QString &trackId) const;
    QStringList receivedVideoTracks() const { return m_videoTracks.keys(); }

    bool setOutputDevice(const QString &deviceId, QString *error);
    // What the test output measured (test mode only).
    const OutputMeter &meter() const { return m_meter; }

signals:
    void localCandidate(const media::signal::IceCandidate &candidate);
    // A received track started; `streamId` is the announced stream (the sender's participant).
    void trackReceived(const QString &trackId, const QString &streamId);
    void videoTrackReceived(const QString &trackId, const QString &streamId);
    void localLevelChanged();
    void failed(const QString &reason);

    // Internal: results of webrtcbin's callbacks, brought to this thread.
    void descriptionCreated(const QString &sdp, const QString &error);
    void remoteDescriptionSet(const QString &error);

private:
    struct Track {
        GstElement *volume = nullptr;
        double gain = 1;
        bool enabled = true;
    };

    void applyTrack(const QString &trackId);
    void onPadAdded(GstPad *pad);
    QString midForSource(unsigned ssrc) const;
    static void keepSectionCaps(GstPad *pad);
    // Receive-only sections of the given RTP caps, for streams the server will send.
    void addReceiveSections(const char *rtpCaps, int count);
    void onVideoPadAdded(GstPad *pad, const QString &trackId, const QString &streamId);
    bool midIsVideo(const QString &mid) const;
    void onLocalCandidate(unsigned mline, QString mid, const QString &candidate);
    QString trackIdForMid(const QString &mid, QString *streamId) const;
    GstElement *makeMicrophoneChainHead(const AudioCaptureOptions &capture, QString *error);

public:
    // Entry points for GStreamer's callbacks (any thread).
    static void padAddedThunk(GstElement *, GstPad *pad, void *self);
    static void candidateThunk(GstElement *, unsigned mline, char *candidate, void *self);
    static void busError(void *self, const QString &text);

private:

    Config m_config;
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    GstElement *m_mixer = nullptr;
    GstElement *m_outputTail = nullptr; // the element the sink hangs from
    GstElement *m_sink = nullptr;
    GstElement *m_echoProbe = nullptr;
    QString m_probeName;
    // Microphone chain: source → convert → [processing] → mute → level → Opus → payloader.
    GstElement *m_micSource = nullptr;
    GstElement *m_micHeadEnd = nullptr; // where the source part joins the fixed part
    GstElement *m_micProcessing = nullptr;
    GstElement *m_micMute = nullptr;
    GstElement *m_micFixed = nullptr;   // the first element of the part that never changes
    AudioCaptureOptions m_capture;
    int m_receiveSlots = 0;
    QHash<QString, Track> m_tracks;
    QHash<QString, Track> m_pendingSettings; // settings for tracks not yet received
    QStringList m_localMids;
    OutputMeter m_meter;
    std::atomic<double> m_localLevel{0};
    QTimer m_levelTimer;
    double m_reportedLevel = -1;
    std::shared_ptr<std::atomic<bool>> m_sendNegotiated = std::make_shared<std::atomic<bool>>(false);
    bool m_micInOffer = false;
    // The shared screen's chain, source first, and where it joins webrtcbin.
    QList<GstElement *> m_screenChain;
    GstElement *m_screenSource = nullptr;
    GstPad *m_screenSinkPad = nullptr;
    std::shared_ptr<std::atomic<bool>> m_screenNegotiated = std::make_shared<std::atomic<bool>>(false);
    bool m_screenInOffer = false;
    bool m_screenSimulcast = false;
    VideoReceiver *m_preview = nullptr;           // a child of this object
    QHash<QString, VideoReceiver *> m_videoTracks; // children of this object
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

// What a starved encoder gives up: frames (a screen keeps its full size and stays legible) or
// sharpness and size (the motion stays smooth).
void applyDegradationPreference(GstElement *vp8Encoder, bool maintainFramerate);

} // namespace media

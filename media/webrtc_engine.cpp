/*
 * Starts GStreamer and provides rooms, the device list and a stand-alone microphone test.
 * openMicrophone() builds a capture pipeline that ends in a fakesink; a pad probe measures the
 * buffers on the streaming thread and stores the result in an atomic, which the stream's timer
 * reads and emits as level() every 100 ms. The stream owns the pipeline, and stopping or deleting
 * it ends the capture.
 */
#include <gst/gst.h>

#include "webrtc_engine.h"

#include "audio_devices.h"
#include "webrtc_room.h"

#include <QTimer>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace media {
namespace {

GstPadProbeReturn measure(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto *samples = reinterpret_cast<const qint16 *>(map.data);
        const gsize count = map.size / sizeof(qint16);
        double sum = 0;
        for (gsize i = 0; i < count; ++i)
            sum += double(samples[i]) * samples[i];
        const double rms = count ? std::sqrt(sum / double(count)) / 32768.0 : 0;
        // Four times the RMS, capped at 1: a steady amplitude of 4096 gives 4096 / 32768 = 0.125
        // and a level of 0.5; from an RMS of 0.25 up the meter is full.
        static_cast<std::atomic<double> *>(data)->store(std::min(1.0, rms * 4));
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

// The microphone on its own: source, processing, a level meter and nowhere to go.
class GstMicrophoneStream : public MicrophoneStream {
public:
    explicit GstMicrophoneStream(GstElement *pipeline) : m_pipeline(pipeline)
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { emit level(m_level.load()); });
    }
    ~GstMicrophoneStream() override { stop(); }

    std::atomic<double> *meter() { return &m_level; }
    void start() { m_timer.start(); }

    void stop() override
    {
        m_timer.stop();
        if (!m_pipeline)
            return;
        // The NULL state ends the streaming thread, so measure() no longer writes to m_level once
        // this returns; GStreamer also requires it before the last reference is dropped. Clearing
        // the pointer lets a second stop(), as from the destructor, return early.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }

private:
    GstElement *m_pipeline;
    std::atomic<double> m_level{0};
    QTimer m_timer;
};

} // namespace

WebRtcEngine::WebRtcEngine()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

std::unique_ptr<MediaRoom> WebRtcEngine::createRoom(RoomOptions options)
{
    return std::make_unique<WebRtcRoom>(std::move(options));
}

QCoro::Task<QList<MediaDeviceInfo>> WebRtcEngine::enumerateDevices()
{
    co_return listAudioDevices();
}

QCoro::Task<std::unique_ptr<MicrophoneStream>> WebRtcEngine::openMicrophone(AudioCaptureOptions capture)
{
    QString error;
    GstElement *source = makeAudioSource(capture.deviceId.value_or(QString()), &error);
    if (!source)
        throw std::runtime_error(error.toStdString());
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
    // measure() reads the buffers as 16-bit samples, so the format is pinned here.
    GstCaps *format = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
    g_object_set(caps, "caps", format, nullptr);
    gst_caps_unref(format);
    // Echo cancellation needs the call's playback, which a test outside the call has not.
    GstElement *processing = nullptr;
    // The high-pass filter alone does not bring in the processing element, and when the element is
    // not installed the test runs without it.
    if (capture.noiseSuppression || capture.autoGainControl) {
        processing = gst_element_factory_make("webrtcdsp", nullptr);
        if (processing)
            g_object_set(processing, "echo-cancel", FALSE, "noise-suppression", capture.noiseSuppression,
                         "gain-control", capture.autoGainControl, "high-pass-filter", capture.highPassFilter, nullptr);
    }
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    // Elements can be linked only inside a common bin, so they are added first; the pipeline owns
    // them from here.
    gst_bin_add_many(GST_BIN(pipeline), source, convert, resample, caps, sink, nullptr);
    gboolean linked = gst_element_link_many(source, convert, resample, caps, nullptr);
    GstElement *last = caps;
    if (processing) {
        gst_bin_add(GST_BIN(pipeline), processing);
        linked = linked && gst_element_link(caps, processing);
        last = processing;
    }
    linked = linked && gst_element_link(last, sink);
    // Created before the result is checked: on the throw below its destructor shuts the pipeline
    // down and releases it.
    auto stream = std::make_unique<GstMicrophoneStream>(pipeline);
    // Measured behind the last stage, so the meter shows the level after noise suppression and
    // gain control when those run.
    GstPad *pad = gst_element_get_static_pad(last, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, measure, stream->meter(), nullptr);
    gst_object_unref(pad);
    if (!linked || gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw std::runtime_error("the microphone could not be opened");
    stream->start();
    co_return std::unique_ptr<MicrophoneStream>(std::move(stream));
}

} // namespace media

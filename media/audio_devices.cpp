/*
 * Builds the GStreamer elements that bring sound in and play it out, either on the system's
 * devices or on test inputs and a measuring output, chosen by device id. An empty id means the
 * default device, which in test mode becomes a tone, silence or the meter. A click input notes
 * when its clicks were captured and the output meter notes when sounds begin to play. Both use the
 * steady clock, so subtracting one from the other gives a delay. Streaming threads write these
 * times while other threads read them, so both lists sit behind mutexes and the measured figures
 * are atomics.
 */
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "audio_devices.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace media {
namespace {

constexpr char kTonePrefix[] = "test:tone:";
// A sound starts with a sample of kOnsetLevel or more when none came for kQuietSpell samples before.
constexpr float kOnsetLevel = 0.1f;
// A quarter of a second at 48 kHz, 12000 samples: half the click interval, so the pause between
// two clicks is long enough to arm the next onset.
constexpr int kQuietSpell = 48000 / 4;

// Never destroyed: a click input's streaming thread may still run while the process exits.
std::mutex &clicksLock = *new std::mutex;
std::vector<qint64> &clicks = *new std::vector<qint64>;

// The first sample of each click, as it leaves the click input. A live source hands a buffer on
// once its last sample is captured, so the sample at `i` of `count` was captured (count - i)
// samples before now.
GstPadProbeReturn onClickBuffer(GstPad *, GstPadProbeInfo *info, gpointer)
{
    // The clock is read before the buffer is mapped and scanned, so that work does not shift the
    // time.
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    const auto *samples = reinterpret_cast<const float *>(map.data);
    const int count = int(map.size / sizeof(float));
    for (int i = 0; i < count; ++i) {
        if (std::abs(samples[i]) < kOnsetLevel)
            continue;
        // In a buffer of 480 samples a click at i = 0 was captured 10 ms before now, one at i =
        // 240 only 5 ms before.
        const qint64 at = now - qint64(count - i) * 1'000'000'000 / 48000;
        std::lock_guard lock(clicksLock);
        // Later samples of the same click are not a new one.
        if (clicks.empty() || at - clicks.back() > kTestClickIntervalNs / 2)
            clicks.push_back(at);
        // One onset per buffer is enough, and leaving the loop rather than returning keeps the
        // unmap below in the path.
        break;
    }
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

// Wraps source and filter in a bin with one "src" pad, so that callers can link it like any single
// source element.
GstElement *makeClickSource()
{
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *source = gst_element_factory_make("audiotestsrc", nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    // A click is 100 periods of 1000 Hz, thus 100 ms of sound, and the remaining 400 ms of each
    // interval are silent. That pause must stay longer than kQuietSpell or the meter would miss
    // the next click.
    g_object_set(source, "is-live", TRUE, "samplesperbuffer", 480, "freq", 1000.0, "volume", 0.5,
                 "sine-periods-per-tick", 100u, "tick-interval", guint64(kTestClickIntervalNs), nullptr);
    gst_util_set_object_arg(G_OBJECT(source), "wave", "ticks");
    // The probe reads the bytes as mono floats and counts time at 48000 samples a second, so the
    // format is pinned here.
    GstCaps *caps = gst_caps_from_string("audio/x-raw,format=F32LE,channels=1,rate=48000,layout=interleaved");
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(bin), source, filter, nullptr);
    gst_element_link(source, filter);
    GstPad *pad = gst_element_get_static_pad(filter, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onClickBuffer, nullptr, nullptr);
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
    return bin;
}

// Names a device both in the list and when it is looked up again, so a change in the order of
// preference would make ids handed out earlier stop matching.
QString deviceIdOf(GstDevice *device)
{
    // PulseAudio's devices carry their server-side name; PipeWire's their node name.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar *name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        const QString id = QString::fromUtf8(name);
        g_free(name);
        if (!id.isEmpty())
            return id;
    }
    QString id;
    if (GstStructure *properties = gst_device_get_properties(device)) {
        for (const char *key : {"node.name", "device.name", "api.alsa.path"}) {
            if (const gchar *value = gst_structure_get_string(properties, key)) {
                id = QString::fromUtf8(value);
                break;
            }
        }
        gst_structure_free(properties);
    }
    // Last resort: two devices with the same display name then share an id, and the first one
    // found is opened.
    if (id.isEmpty()) {
        gchar *name = gst_device_get_display_name(device);
        id = QString::fromUtf8(name);
        g_free(name);
    }
    return id;
}

// Runs `visit` over the machine's audio devices; stops early when it returns true.
template<typename Visit>
void forEachDevice(Visit visit)
{
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    gst_device_monitor_start(monitor);
    GList *devices = gst_device_monitor_get_devices(monitor);
    bool done = false;
    for (GList *item = devices; item && !done; item = item->next)
        done = visit(GST_DEVICE(item->data));
    // The list holds the references, so a device passed to the visitor must not be kept beyond
    // this point without one of its own.
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
}

// Returns null when no device of that class has the id.
GstElement *deviceElement(const QString &deviceId, const char *deviceClass)
{
    GstElement *element = nullptr;
    forEachDevice([&](GstDevice *device) {
        if (!gst_device_has_classes(device, deviceClass) || deviceIdOf(device) != deviceId)
            return false;
        element = gst_device_create_element(device, nullptr);
        return true;
    });
    return element;
}

// Runs on the sink's streaming thread for each new sample and hands it to the meter, which must
// therefore outlive the sink.
GstFlowReturn onMeterSample(GstAppSink *sink, gpointer data)
{
    auto *meter = static_cast<OutputMeter *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        meter->feed(reinterpret_cast<const float *>(map.data), int(map.size / sizeof(float)), 48000);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

bool audioTestMode()
{
    return qEnvironmentVariable("OSTREL_AUDIO_TEST") == QLatin1String("1");
}

// Unset or unreadable text converts to 0, which the callers take as silence.
double defaultTestTone()
{
    return qEnvironmentVariable("OSTREL_AUDIO_TEST_TONE").toDouble();
}

QString testToneDevice(double hertz)
{
    return QLatin1String(kTonePrefix) + QString::number(hertz);
}

QList<MediaDeviceInfo> listAudioDevices()
{
    QList<MediaDeviceInfo> list;
    if (audioTestMode()) {
        const double tone = defaultTestTone() > 0 ? defaultTestTone() : 440;
        // Without a configured tone the list still offers one of 440 Hz, while the default input
        // stays silent.
        list << MediaDeviceInfo{testToneDevice(tone), QStringLiteral("Test tone (%1 Hz)").arg(tone), QStringLiteral("audioinput")}
             << MediaDeviceInfo{kTestSilenceDevice, QStringLiteral("Test silence"), QStringLiteral("audioinput")}
             << MediaDeviceInfo{kTestMeterDevice, QStringLiteral("Test meter"), QStringLiteral("audiooutput")};
        return list;
    }
    forEachDevice([&](GstDevice *device) {
        const bool input = gst_device_has_classes(device, "Audio/Source");
        gchar *label = gst_device_get_display_name(device);
        list << MediaDeviceInfo{deviceIdOf(device), QString::fromUtf8(label),
                                input ? QStringLiteral("audioinput") : QStringLiteral("audiooutput")};
        g_free(label);
        return false;
    });
    return list;
}

GstElement *makeAudioSource(const QString &deviceId, QString *error)
{
    QString id = deviceId;
    if (id.isEmpty() && audioTestMode())
        id = defaultTestTone() > 0 ? testToneDevice(defaultTestTone()) : kTestSilenceDevice;
    // Must come before the test for the common prefix, which would take this id for an unknown one
    // and play silence.
    if (id == kTestClickDevice)
        return makeClickSource();
    if (id.startsWith(QLatin1String("test:"))) {
        GstElement *source = gst_element_factory_make("audiotestsrc", nullptr);
        g_object_set(source, "is-live", TRUE, "samplesperbuffer", 480, nullptr);
        if (id.startsWith(QLatin1String(kTonePrefix))) {
            // The array's size counts its terminator, so one less is the prefix length:
            // "test:tone:440" is cut after 10 characters and leaves 440.
            const double hertz = id.mid(int(sizeof(kTonePrefix)) - 1).toDouble();
            g_object_set(source, "freq", hertz, "volume", 0.5, nullptr);
        } else {
            gst_util_set_object_arg(G_OBJECT(source), "wave", "silence");
        }
        return source;
    }
    GstElement *source = id.isEmpty() ? gst_element_factory_make("autoaudiosrc", nullptr)
                                      : deviceElement(id, "Audio/Source");
    if (!source && error)
        *error = id.isEmpty() ? QStringLiteral("no microphone is available")
                              : QStringLiteral("the microphone \"%1\" is not available").arg(id);
    return source;
}

GstElement *makeAudioSink(const QString &deviceId, OutputMeter *meter, QString *error)
{
    QString id = deviceId;
    if (id.isEmpty() && audioTestMode())
        id = kTestMeterDevice;
    if (id == kTestMeterDevice) {
        GstElement *sink = gst_element_factory_make("appsink", nullptr);
        GstCaps *caps = gst_caps_from_string("audio/x-raw,format=F32LE,channels=1,rate=48000,layout=interleaved");
        // Synchronised to the clock, the sink releases samples when a real device would play them,
        // which is what the meter's timestamps rely on. With four buffers waiting the oldest is
        // dropped instead of holding up the pipeline.
        g_object_set(sink, "caps", caps, "sync", TRUE, "emit-signals", FALSE, "max-buffers", 4, "drop", TRUE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = onMeterSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, meter, nullptr);
        return sink;
    }
    GstElement *sink = id.isEmpty() ? gst_element_factory_make("autoaudiosink", nullptr) : deviceElement(id, "Audio/Sink");
    if (!sink && error)
        *error = QStringLiteral("the output device \"%1\" is not available").arg(id);
    return sink;
}

std::vector<qint64> testClicksSent()
{
    std::lock_guard lock(clicksLock);
    return clicks;
}

std::vector<qint64> OutputMeter::onsets() const
{
    std::lock_guard lock(m_onsetsLock);
    return m_onsets;
}

// Called from one streaming thread at a time: the running sums need no lock, and only the results
// are shared. A window may span several calls, as the sums carry over.
void OutputMeter::feed(const float *samples, int count, int rate)
{
    // The output renders in time: its first sample plays now.
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // A tenth of a second: 4800 samples at 48 kHz.
    const int window = rate / 10;
    for (int i = 0; i < count; ++i) {
        const float sample = samples[i];
        const float magnitude = std::abs(sample);
        // The quiet run starts at 0, so a sound within the first quarter second is not recorded as
        // an onset.
        if (magnitude >= kOnsetLevel && m_quietRun >= kQuietSpell) {
            std::lock_guard lock(m_onsetsLock);
            m_onsets.push_back(now + qint64(i) * 1'000'000'000 / rate);
        }
        // Capped at the length that matters, so a long silence cannot overflow the counter.
        m_quietRun = magnitude < kOnsetLevel ? std::min(m_quietRun + 1, kQuietSpell) : 0;
        m_sumSquares += double(sample) * sample;
        if ((m_previous < 0) != (sample < 0))
            ++m_crossings;
        m_previous = sample;
        if (++m_count < window)
            continue;
        // A 440 Hz tone crosses zero 88 times in 4800 samples, and 88 * 48000 / (2 * 4800) gives
        // 440 again.
        const double rms = std::sqrt(m_sumSquares / m_count);
        m_level.store(rms);
        // Two zero crossings per period of the dominant tone.
        m_frequency.store(rms > 1e-4 ? m_crossings * rate / (2.0 * m_count) : 0.0);
        // Raised after level and frequency are stored, so a reader who sees the count grow finds
        // figures at least that new.
        m_windows.fetch_add(1);
        m_sumSquares = 0;
        m_crossings = 0;
        m_count = 0;
    }
}

} // namespace media

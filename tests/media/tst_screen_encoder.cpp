// How the screen encoder gives way when the bitrate cannot carry the picture: a share that keeps
// its resolution drops frames, one that keeps its frame rate codes every frame.
#include "peer_connection.h"

#include <gst/gst.h>

#include <QtTest>

using namespace media;

namespace {

// Encodes 60 frames of noise (which no bitrate of this size can carry) and counts what comes out.
int encodedFrames(bool maintainFramerate)
{
    GError *error = nullptr;
    // At 150000 bits per second and 30 frames per second the encoder has about 5000 bits, 625
    // bytes, for each picture of 921600 pixels. signal-handoffs makes the sink report its buffers,
    // and sync=false lets the run go as fast as the encoder can instead of in real time.
    GstElement *pipeline = gst_parse_launch(
        "videotestsrc pattern=snow num-buffers=60 ! video/x-raw,width=1280,height=720,framerate=30/1 "
        "! vp8enc name=encoder deadline=1 end-usage=cbr target-bitrate=150000 lag-in-frames=0 threads=1 "
        "! fakesink name=sink signal-handoffs=true sync=false",
        &error);
    if (!pipeline) {
        qWarning() << error->message;
        g_error_free(error);
        return -1;
    }
    GstElement *encoder = gst_bin_get_by_name(GST_BIN(pipeline), "encoder");
    // Set before the pipeline starts, so the first frame is already coded under the chosen
    // preference.
    applyDegradationPreference(encoder, maintainFramerate);
    gst_object_unref(encoder);
    int frames = 0;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    // Runs on the streaming thread, once per buffer that reaches the sink; a frame the encoder
    // drops adds nothing to the count.
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer count) {
                         ++*static_cast<int *>(count);
                     }),
                     &frames);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Gives null after 60 seconds without either message, which counts as a failed run just as an
    // error does.
    GstMessage *end = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool finished = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    // Stops the streaming thread before the count is read, and an element has to be in the NULL
    // state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return finished ? frames : -1;
}

} // namespace

class ScreenEncoderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        gst_init(nullptr, nullptr);
        // The registry can be searched only after gst_init; a skip here skips the whole test
        // class.
        GstElementFactory *vp8 = gst_element_factory_find("vp8enc");
        if (!vp8)
            QSKIP("GStreamer's VP8 encoder is not installed");
        gst_object_unref(vp8);
    }

    void starvedEncoderGivesWay_data()
    {
        QTest::addColumn<bool>("maintainFramerate");
        QTest::addColumn<bool>("everyFrame");
        QTest::newRow("maintain resolution: frames are dropped") << false << false;
        QTest::newRow("maintain frame rate: every frame is coded") << true << true;
    }

    void starvedEncoderGivesWay()
    {
        QFETCH(bool, maintainFramerate);
        QFETCH(bool, everyFrame);
        const int frames = encodedFrames(maintainFramerate);
        // Without this check the -1 of a failed run would pass as "fewer than 50" below.
        QVERIFY2(frames > 0, "the encoder did not run to the end");
        if (everyFrame)
            QCOMPARE(frames, 60);
        else
            QVERIFY2(frames < 50, qPrintable(QStringLiteral("%1 of 60 frames coded").arg(frames)));
    }
};

QTEST_GUILESS_MAIN(ScreenEncoderTest)
#include "tst_screen_encoder.moc"

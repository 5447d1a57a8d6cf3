// GLib's headers go first: Qt's keyword macros would rewrite their member names.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "video_receiver.h"

#include "features/voice/media/video_frame_sink.h"

#include <QDateTime>
#include <cstring>

namespace media {

VideoReceiver::VideoReceiver(QObject *parent) : QObject(parent)
{
    m_sink = gst_element_factory_make("appsink", nullptr);
    if (!m_sink)
        return;
    gst_object_ref_sink(m_sink);
    GstCaps *caps = gst_caps_from_string(kCaps);
    // Only the newest frame matters: a slow viewer drops old ones instead of queueing them.
    // Not asynchronous: a sink joining a running pipeline would otherwise wait to preroll, taking the
    // whole pipeline back to paused, and a live source never sends anything while paused.
    g_object_set(m_sink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, "async", FALSE,
                 "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *sink, gpointer self) {
        return GstFlowReturn(VideoReceiver::onSample(sink, self));
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(m_sink), &callbacks, this, nullptr);
}

VideoReceiver::~VideoReceiver()
{
    if (m_sink) {
        // The pipeline may still hold the element: make sure no callback reaches a dead object.
        GstAppSinkCallbacks none{};
        gst_app_sink_set_callbacks(GST_APP_SINK(m_sink), &none, nullptr, nullptr);
        gst_object_unref(m_sink);
    }
}

void VideoReceiver::setVideoSink(QObject *videoSink)
{
    m_videoSink = qobject_cast<VideoFrameSink *>(videoSink);
    QImage last;
    {
        QMutexLocker lock(&m_mutex);
        last = m_last;
    }
    if (m_videoSink && !last.isNull())
        m_videoSink->present(last);
}

int VideoReceiver::onSample(GstAppSink *sink, void *data)
{
    auto *self = static_cast<VideoReceiver *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoFrame mapped;
    if (buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        && gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
        const int width = GST_VIDEO_INFO_WIDTH(&info);
        const int height = GST_VIDEO_INFO_HEIGHT(&info);
        // BGRx in memory is QImage's RGB32 on a little-endian machine.
        QImage frame(width, height, QImage::Format_RGB32);
        if (!frame.isNull()) {
            const auto *source = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
            const int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
            uchar *target = frame.bits();
            const int targetStride = int(frame.bytesPerLine());
            const int row = std::min(sourceStride, targetStride);
            if (sourceStride == targetStride) {
                std::memcpy(target, source, size_t(row) * size_t(height));
            } else {
                for (int y = 0; y < height; ++y)
                    std::memcpy(target + y * targetStride, source + y * sourceStride, size_t(row));
            }
            self->deliver(frame);
        }
        gst_video_frame_unmap(&mapped);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void VideoReceiver::deliver(const QImage &frame)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        QMutexLocker lock(&m_mutex);
        m_last = frame;
        ++m_frames;
        m_arrivals.push_back(now);
        while (!m_arrivals.empty() && m_arrivals.front() < now - 2000)
            m_arrivals.pop_front();
    }
    // The sink lives on this object's thread; a frame for a receiver already gone is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
            if (m_videoSink)
                m_videoSink->present(frame);
            emit frameArrived();
        },
        Qt::QueuedConnection);
}

int VideoReceiver::frames() const
{
    QMutexLocker lock(&m_mutex);
    return m_frames;
}

QImage VideoReceiver::lastFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_last;
}

QSize VideoReceiver::frameSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_last.isNull() ? QSize() : m_last.size();
}

double VideoReceiver::frameRate() const
{
    QMutexLocker lock(&m_mutex);
    if (m_arrivals.size() < 2)
        return 0;
    const qint64 span = m_arrivals.back() - m_arrivals.front();
    return span > 0 ? double(m_arrivals.size() - 1) * 1000.0 / double(span) : 0;
}

} // namespace media

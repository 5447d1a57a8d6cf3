#pragma once

// The end of a video chain: decoded frames, already in the screen's pixel layout, handed to
// whoever draws them (a VideoFrameSink) and kept for a look at the latest one. Frames are converted and
// copied on GStreamer's streaming thread; the thread of the sink only receives finished frames.

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <deque>

typedef struct _GstElement GstElement;
typedef struct _GstAppSink GstAppSink;

class VideoFrameSink;

namespace media {

class VideoReceiver : public QObject {
    Q_OBJECT

public:
    // The raw caps the sink accepts: 32-bit BGRx, which is QImage::Format_RGB32 in memory.
    static constexpr char kCaps[] = "video/x-raw,format=BGRx";

    explicit VideoReceiver(QObject *parent = nullptr);
    ~VideoReceiver() override;

    // The appsink for the pipeline (owned by the pipeline once added).
    GstElement *sink() const { return m_sink; }

    // Where frames go from now on; null stops drawing. Any thread may call it.
    void setVideoSink(QObject *videoSink);

    // What arrived: frame count, the latest frame, its size, and the rate over the last seconds.
    int frames() const;
    QImage lastFrame() const;
    QSize frameSize() const;
    double frameRate() const;

signals:
    void frameArrived();

private:
    static int onSample(GstAppSink *sink, void *self);
    void deliver(const QImage &frame);

    GstElement *m_sink = nullptr;
    mutable QMutex m_mutex;
    QPointer<VideoFrameSink> m_videoSink; // read on this object's thread only
    QImage m_last;
    int m_frames = 0;
    std::deque<qint64> m_arrivals; // milliseconds, the last two seconds
};

} // namespace media

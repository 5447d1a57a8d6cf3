#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <atomic>

// Where the media engine hands the decoded pictures of one video track (MediaRoom::setVideoSink).
// Pictures arrive on the engine's threads; the newest is kept and `frameChanged` follows on the
// sink's own thread, once per turn however many arrived. Plain images keep the application free
// of Qt Multimedia, which only the media plug-in loads.
class VideoFrameSink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Thread-safe. A null image clears the picture.
    void present(const QImage &frame);
    QImage frame() const;
    // The size the picture is shown at, in device pixels (invalid: not shown). With adaptive
    // streams the media room asks the server for the layer that fills it. Interface thread only.
    QSize displaySize() const { return m_displaySize; }
    void setDisplaySize(const QSize &size);

signals:
    void frameChanged();
    void displaySizeChanged();

private:
    mutable QMutex m_mutex;
    QImage m_frame;
    std::atomic_bool m_announced{false};
    QSize m_displaySize;
};

#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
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

signals:
    void frameChanged();

private:
    mutable QMutex m_mutex;
    QImage m_frame;
    std::atomic_bool m_announced{false};
};

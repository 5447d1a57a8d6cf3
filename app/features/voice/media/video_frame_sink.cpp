#include "features/voice/media/video_frame_sink.h"

#include <QMetaObject>
#include <QMutexLocker>

void VideoFrameSink::present(const QImage &frame)
{
    {
        QMutexLocker lock(&m_mutex);
        m_frame = frame;
    }
    // Sixty frames a second must not queue sixty calls a second behind a busy interface thread.
    if (!m_announced.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_announced = false;
                emit frameChanged();
            },
            Qt::QueuedConnection);
}

QImage VideoFrameSink::frame() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

void VideoFrameSink::setDisplaySize(const QSize &size)
{
    if (size == m_displaySize)
        return;
    m_displaySize = size;
    emit displaySizeChanged();
}

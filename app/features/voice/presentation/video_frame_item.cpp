#include "features/voice/presentation/video_frame_item.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QVideoSink>

namespace {

// The frame's memory as an image, without a copy: the mapped frame lives as long as the image.
QImage imageOf(const QVideoFrame &frame)
{
    auto *mapped = new QVideoFrame(frame);
    if (!mapped->map(QVideoFrame::ReadOnly)) {
        delete mapped;
        return QImage();
    }
    QImage::Format format = QImage::Format_Invalid;
    switch (mapped->pixelFormat()) {
    case QVideoFrameFormat::Format_BGRX8888:
    case QVideoFrameFormat::Format_BGRA8888:
        format = QImage::Format_RGB32;
        break;
    case QVideoFrameFormat::Format_RGBX8888:
    case QVideoFrameFormat::Format_RGBA8888:
        format = QImage::Format_RGBX8888;
        break;
    default:
        break;
    }
    if (format == QImage::Format_Invalid) {
        // Anything else is converted here; the media room never sends such frames.
        mapped->unmap();
        QImage converted = mapped->toImage();
        delete mapped;
        return converted;
    }
    return QImage(
        mapped->bits(0), mapped->width(), mapped->height(), mapped->bytesPerLine(0), format,
        [](void *info) {
            auto *held = static_cast<QVideoFrame *>(info);
            held->unmap();
            delete held;
        },
        mapped);
}

} // namespace

VideoFrameItem::VideoFrameItem(QQuickItem *parent) : QQuickItem(parent), m_sink(new QVideoSink(this))
{
    setFlag(ItemHasContents, true);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameItem::takeFrame);
}

VideoFrameItem::~VideoFrameItem() = default;

QObject *VideoFrameItem::videoSink() const
{
    return m_sink;
}

void VideoFrameItem::takeFrame(const QVideoFrame &frame)
{
    showImage(frame.isValid() ? imageOf(frame) : QImage());
}

void VideoFrameItem::showImage(const QImage &image)
{
    m_image = image;
    m_imageChanged = true;
    const QSize size = image.isNull() ? QSize() : image.size();
    if (size != m_frameSize) {
        m_frameSize = size;
        emit frameSizeChanged();
    }
    update();
}

QRectF VideoFrameItem::fittedRect() const
{
    if (!m_frameSize.isValid() || width() <= 0 || height() <= 0)
        return QRectF();
    const QSizeF fitted = QSizeF(m_frameSize).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QSGNode *VideoFrameItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_image.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    node->setFiltering(QSGTexture::Linear);
    node->setRect(fittedRect());
    return node;
}

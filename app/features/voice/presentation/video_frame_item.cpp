/*
 * Carries pictures from the sink to the screen in two steps: takeFrame or showImage stores the
 * newest image and requests an update, then updatePaintNode turns it into a texture when the scene
 * graph asks for the node. m_imageChanged links the two, so a repaint without a new picture, such
 * as after a resize, keeps its texture. In the other direction, changes of geometry, window,
 * visibility or pixel ratio are reported to the sink as a size in device pixels.
 */
#include "features/voice/presentation/video_frame_item.h"

#include "features/voice/media/video_frame_sink.h"

#include <QQuickWindow>
#include <QSGImageNode>

VideoFrameItem::VideoFrameItem(QQuickItem *parent) : QQuickItem(parent), m_sink(new VideoFrameSink(this))
{
    setFlag(ItemHasContents, true);
    connect(m_sink, &VideoFrameSink::frameChanged, this, &VideoFrameItem::takeFrame);
}

VideoFrameItem::~VideoFrameItem() = default;

QObject *VideoFrameItem::videoSink() const
{
    return m_sink;
}

void VideoFrameItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    reportDisplaySize();
}

void VideoFrameItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged || change == ItemDevicePixelRatioHasChanged)
        reportDisplaySize();
}

void VideoFrameItem::reportDisplaySize()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize shown = isVisible() && window() ? (size() * ratio).toSize() : QSize();
    // A 400 x 300 item at ratio 1.5 reports 600 x 450. A size of 0 x 0 is empty but still valid,
    // so it is swapped for the invalid QSize() that means not shown.
    m_sink->setDisplaySize(shown.isEmpty() ? QSize() : shown);
}

void VideoFrameItem::takeFrame()
{
    showImage(m_sink->frame());
}

void VideoFrameItem::showImage(const QImage &image)
{
    m_image = image;
    m_imageChanged = true;
    const QSize size = image.isNull() ? QSize() : image.size();
    // Frames of an unchanged size skip the signal but still reach update() below.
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
    // A 1920 x 1080 frame in an 800 x 600 item becomes 800 x 450, placed 75 down.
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
        // A new node has no texture, so the image is uploaded even if an earlier node already had
        // it.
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

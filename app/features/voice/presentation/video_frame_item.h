#pragma once

#include <QImage>
#include <QQuickItem>

class VideoFrameSink;

// Draws the newest frame of a video track, scaled to fit inside the item without cropping and
// centred. The frames arrive in a VideoFrameSink that the media room fills from its own threads,
// already converted to 32-bit RGB; this item only turns the newest one into a texture. It works on
// every scene graph backend, the software renderer included.
class VideoFrameItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // What the media room is handed (MediaRoom::setVideoSink).
    Q_PROPERTY(QObject *videoSink READ videoSink CONSTANT)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY frameSizeChanged)

public:
    explicit VideoFrameItem(QQuickItem *parent = nullptr);
    ~VideoFrameItem() override;

    QObject *videoSink() const;
    QSize frameSize() const { return m_frameSize; }
    bool hasFrame() const { return m_frameSize.isValid(); }
    // Where the picture lands inside the item.
    Q_INVOKABLE QRectF fittedRect() const;
    // Shows a still picture instead of a track (previews and screenshots).
    Q_INVOKABLE void showImage(const QImage &image);

signals:
    void frameSizeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void takeFrame();
    void reportDisplaySize();

    VideoFrameSink *m_sink;
    QImage m_image;
    bool m_imageChanged = false;
    QSize m_frameSize;
};

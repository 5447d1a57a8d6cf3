#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

// A blurred rounded rectangle drawn beneath an item: the glow of the logo. Painted on the CPU so
// that it looks the same with every scene-graph backend, and cached until its inputs change.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal shapeWidth READ shapeWidth WRITE setShapeWidth NOTIFY changed)
    Q_PROPERTY(qreal shapeHeight READ shapeHeight WRITE setShapeHeight NOTIFY changed)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal blur() const { return m_blur; }
    void setBlur(qreal b);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal shapeWidth() const { return m_shapeWidth; }
    void setShapeWidth(qreal w);
    qreal shapeHeight() const { return m_shapeHeight; }
    void setShapeHeight(qreal h);

signals:
    void changed();

private:
    void invalidate();
    QColor m_color{Qt::black};
    qreal m_blur = 8;
    qreal m_radius = 0;
    qreal m_shapeWidth = 0;
    qreal m_shapeHeight = 0;
    QImage m_cache;
};

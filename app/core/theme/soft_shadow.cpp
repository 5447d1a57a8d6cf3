/*
 * Draws a blurred, tinted rounded rectangle and keeps the finished image in m_cache. Each setter
 * and each change of the item's size goes through invalidate, which drops the image and schedules
 * a repaint; paint rebuilds it only when its size no longer matches the item's. The rebuild
 * depends on its order: a black shape, then the blur of its alpha, then the colour.
 */
#include "core/theme/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

namespace {

// Three box blurs approximate a Gaussian; alpha only, since the shadow is one colour.
void boxBlurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            // Byte 3 of a 4-byte ARGB32 pixel is the alpha on little-endian machines. The colour
            // bytes stay as they are, which suits a black premultiplied shape because they are 0
            // throughout.
            auto at = [&](int i) -> uchar * {
                return horizontal ? image.scanLine(o) + i * 4 + 3 : image.scanLine(i) + o * 4 + 3;
            };
            // The line is copied first because the loop below overwrites pixels whose old values
            // the running sum still has to subtract.
            for (int i = 0; i < inner; ++i)
                line[i] = *at(i);
            int sum = 0;
            const int window = 2 * radius + 1;
            // The sum starts as the window around pixel 0, with the edge pixels repeated beyond
            // the ends: radius 2 reads indices 0, 0, 0, 1, 2.
            for (int i = -radius; i <= radius; ++i)
                sum += line[std::clamp(i, 0, inner - 1)];
            for (int i = 0; i < inner; ++i) {
                *at(i) = uchar(sum / window);
                // Moves the window one pixel on, so the cost per pixel does not grow with the
                // radius.
                sum += line[std::min(i + radius + 1, inner - 1)] - line[std::max(i - radius, 0)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, &SoftShadow::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &SoftShadow::invalidate);
}

void SoftShadow::invalidate()
{
    // A null image has size 0 x 0, which never equals the non-empty size in paint, so the next
    // paint rebuilds it.
    m_cache = QImage();
    update();
}

void SoftShadow::setColor(const QColor &c) { if (c != m_color) { m_color = c; invalidate(); emit changed(); } }
void SoftShadow::setBlur(qreal b) { if (b != m_blur) { m_blur = b; invalidate(); emit changed(); } }
void SoftShadow::setRadius(qreal r) { if (r != m_radius) { m_radius = r; invalidate(); emit changed(); } }
void SoftShadow::setShapeWidth(qreal w) { if (w != m_shapeWidth) { m_shapeWidth = w; invalidate(); emit changed(); } }
void SoftShadow::setShapeHeight(qreal h) { if (h != m_shapeHeight) { m_shapeHeight = h; invalidate(); emit changed(); } }

void SoftShadow::paint(QPainter *painter)
{
    const QSize size(qCeil(width()), qCeil(height()));
    if (size.isEmpty())
        return;
    if (m_cache.size() != size) {
        m_cache = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Centred in the item, so the margin around it is the room the blur has to spread: an item
        // 100 wide with a shape 60 wide leaves 20 on each side.
        const QRectF shape((width() - m_shapeWidth) / 2, (height() - m_shapeHeight) / 2, m_shapeWidth, m_shapeHeight);
        path.addRoundedRect(shape, m_radius, m_radius);
        p.fillPath(path, Qt::black);
        // The painter must be finished before the blur writes to the pixels directly. A blur of 24
        // then gives radius 6, a window of 13 pixels.
        p.end();
        // A blur "of 24" spreads about half that far on each side.
        boxBlurAlpha(m_cache, qMax(1, qRound(m_blur / 4)));
        QPainter tint(&m_cache);
        // SourceIn keeps the blurred alpha and replaces the black with m_color, scaled by that
        // colour's own alpha.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(m_cache.rect(), m_color);
    }
    painter->drawImage(0, 0, m_cache);
}

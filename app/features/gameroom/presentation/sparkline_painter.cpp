/*
 * Draws a small line chart with a filled area, a baseline and a dot on the latest point. The
 * setters store their value and emit changed, which the constructor ties to a repaint, and paint()
 * then rebuilds the whole picture from the stored members.
 */
#include "features/gameroom/presentation/sparkline_painter.h"

#include "features/gameroom/domain/game_room_view_data.h"

#include <QPainter>
#include <QPainterPath>

SparklinePainter::SparklinePainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &SparklinePainter::changed, this, [this] { update(); });
}

void SparklinePainter::setValues(const QVariantList &values)
{
    // Unlike the other setters, this one makes no comparison, so each assignment causes a repaint.
    m_values = values;
    emit changed();
}

void SparklinePainter::setBaselineValue(double baseline)
{
    if (baseline == m_baseline)
        return;
    m_baseline = baseline;
    emit changed();
}

void SparklinePainter::setLineColor(const QColor &color)
{
    if (color == m_line)
        return;
    m_line = color;
    emit changed();
}

void SparklinePainter::setFillColor(const QColor &color)
{
    if (color == m_fill)
        return;
    m_fill = color;
    emit changed();
}

void SparklinePainter::setBaselineColor(const QColor &color)
{
    if (color == m_baselineColor)
        return;
    m_baselineColor = color;
    emit changed();
}

void SparklinePainter::paint(QPainter *painter)
{
    QList<double> numbers;
    for (const QVariant &value : std::as_const(m_values))
        numbers << value.toDouble();
    double baselineY = 0;
    // The helper returns the points scaled to the item and also fills in baselineY. With fewer
    // than two points there is no line, and nothing is drawn.
    const QList<QPointF> points = GameRoomViewData::sparklinePoints(numbers, width(), height(), m_baseline, &baselineY);
    if (points.size() < 2)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath line(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);

    // Copies the line and closes it along the bottom edge. Filling comes first so that the
    // baseline, line and dot lie on top.
    QPainterPath area = line;
    area.lineTo(points.last().x(), height());
    area.lineTo(points.first().x(), height());
    area.closeSubpath();
    painter->fillPath(area, m_fill);

    painter->setPen(QPen(m_baselineColor, 1.0));
    painter->drawLine(QPointF(3, baselineY), QPointF(width() - 3, baselineY));

    QPen pen(m_line, 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    // Without this, drawPath() could fill the open line with a leftover brush.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(line);

    painter->setPen(Qt::NoPen);
    painter->setBrush(m_line);
    // Radii of 2.5 make a dot 5 units wide, without an outline.
    painter->drawEllipse(points.last(), 2.5, 2.5);
}

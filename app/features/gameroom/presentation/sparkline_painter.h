#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QQmlEngine>

// The line of a few numbers over time: the filled area under it, a baseline and a dot at the newest
// value. Nothing is drawn below two values.
class SparklinePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(double baselineValue READ baselineValue WRITE setBaselineValue NOTIFY changed)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY changed)
    Q_PROPERTY(QColor baselineColor READ baselineColor WRITE setBaselineColor NOTIFY changed)

public:
    explicit SparklinePainter(QQuickItem *parent = nullptr);

    QVariantList values() const { return m_values; }
    void setValues(const QVariantList &values);
    double baselineValue() const { return m_baseline; }
    void setBaselineValue(double baseline);
    QColor lineColor() const { return m_line; }
    void setLineColor(const QColor &color);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color);
    QColor baselineColor() const { return m_baselineColor; }
    void setBaselineColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QVariantList m_values;
    double m_baseline = 0;
    QColor m_line;
    QColor m_fill;
    QColor m_baselineColor;
};

#pragma once

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <functional>

// The value a slider draws: the caller's value kept inside the slider's range. A range given upside
// down is read the right way round rather than producing an out-of-range thumb.
double sliderShownValue(double value, double minimum, double maximum);

// The text beside a slider. The caller's label function decides when there is one; otherwise a range
// within 0..1 reads as a whole percentage and any other range as a whole number. The function is
// handed the shown (clamped) value, like the thumb.
QString sliderValueLabel(double value, double minimum, double maximum,
                         const std::function<QString(double)> &labelFunction = {});

class DesktopSliderRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double shownValue(double value, double minimum, double maximum) const;
    // `labelFunction` is a JS function of the shown value, or undefined/null for the default wording.
    Q_INVOKABLE QString label(double value, double minimum, double maximum, const QJSValue &labelFunction) const;
};

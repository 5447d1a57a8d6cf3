/*
 * Computes the value and the label a slider shows. Both start from the same clamped value, so the
 * text cannot disagree with the thumb, and the QML-facing methods only adapt JS arguments to the
 * free functions.
 */
#include "shared/widgets/controls/desktop_slider.h"

#include <algorithm>
#include <cmath>

double sliderShownValue(double value, double minimum, double maximum)
{
    // std::clamp requires low <= high, hence the sorting: 120 in a range given as 100 to 0 becomes
    // 100.
    const double low = std::min(minimum, maximum);
    const double high = std::max(minimum, maximum);
    return std::clamp(value, low, high);
}

namespace {
QString wholeNumber(double value)
{
    // llround, not a cast of round(): -0.2 must not read "-0".
    return QString::number(std::llround(value));
}
} // namespace

QString sliderValueLabel(double value, double minimum, double maximum,
                         const std::function<QString(double)> &labelFunction)
{
    const double shown = sliderShownValue(value, minimum, maximum);
    if (labelFunction)
        return labelFunction(shown);
    // Both ends must lie within 0..1: there 0.256 reads "26%", while in 0..10 it reads "0".
    const bool unitRange = std::min(minimum, maximum) >= 0 && std::max(minimum, maximum) <= 1;
    if (unitRange)
        return wholeNumber(shown * 100) + u'%';
    return wholeNumber(shown);
}

double DesktopSliderRules::shownValue(double value, double minimum, double maximum) const
{
    return sliderShownValue(value, minimum, maximum);
}

QString DesktopSliderRules::label(double value, double minimum, double maximum, const QJSValue &labelFunction) const
{
    if (!labelFunction.isCallable())
        return sliderValueLabel(value, minimum, maximum);
    return sliderValueLabel(value, minimum, maximum, [labelFunction](double shown) {
        QJSValue fn = labelFunction;
        const QJSValue result = fn.call({QJSValue(shown)});
        // A label function that throws gives an empty label, not the error's text.
        return result.isError() ? QString() : result.toString();
    });
}

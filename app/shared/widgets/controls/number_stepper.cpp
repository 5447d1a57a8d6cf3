#include "shared/widgets/controls/number_stepper.h"

#include <algorithm>

bool stepperCanDecrease(int value, int minimum) { return value > minimum; }
bool stepperCanIncrease(int value, int maximum) { return value < maximum; }

int stepperStepped(int value, int delta, int minimum, int maximum)
{
    // In 64 bits so that a step near the ends of int cannot wrap around before it is clamped.
    const qint64 next = qint64(value) + delta;
    const qint64 low = std::min(minimum, maximum);
    const qint64 high = std::max(minimum, maximum);
    return int(std::clamp(next, low, high));
}

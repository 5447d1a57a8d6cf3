#pragma once

#include <QObject>
#include <QQmlEngine>

// A stepper can step down while above its minimum and up while below its maximum; a step lands
// inside the range even when the step would overshoot it.
bool stepperCanDecrease(int value, int minimum);
bool stepperCanIncrease(int value, int maximum);
int stepperStepped(int value, int delta, int minimum, int maximum);

class NumberStepperRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool canDecrease(int value, int minimum) const { return stepperCanDecrease(value, minimum); }
    Q_INVOKABLE bool canIncrease(int value, int maximum) const { return stepperCanIncrease(value, maximum); }
    Q_INVOKABLE int decreased(int value, int step, int minimum, int maximum) const
    {
        return stepperStepped(value, -step, minimum, maximum);
    }
    Q_INVOKABLE int increased(int value, int step, int minimum, int maximum) const
    {
        return stepperStepped(value, step, minimum, maximum);
    }
};

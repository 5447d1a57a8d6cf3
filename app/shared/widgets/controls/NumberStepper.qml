import QtQuick
import Ostrel

// A whole number with buttons to step it down and up within its range. It holds no value of its
// own: a click asks for the stepped (and clamped) value through changeRequested.
Rectangle {
    id: stepper
    property int value: 0
    property int minimum: 0
    property int maximum: 100
    property int step: 1
    property string unit
    signal changeRequested(int value)

    readonly property bool canDecrease: NumberStepperRules.canDecrease(value, minimum)
    readonly property bool canIncrease: NumberStepperRules.canIncrease(value, maximum)

    implicitWidth: row.implicitWidth
    implicitHeight: 28
    radius: 6
    color: AppTheme.colors.surfaceRaised
    border.color: AppTheme.colors.border

    Row {
        id: row
        height: parent.height

        StepButton {
            objectName: "decrease"
            iconName: "remove"
            label: "Decrease"
            enabled: stepper.canDecrease
            onClicked: stepper.changeRequested(
                NumberStepperRules.decreased(stepper.value, stepper.step, stepper.minimum, stepper.maximum))
        }
        Rectangle { width: 1; height: parent.height; color: AppTheme.colors.border }
        AppText {
            objectName: "valueText"
            width: Math.max(48, implicitWidth + 16)
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: stepper.unit.length > 0 ? stepper.value + " " + stepper.unit : String(stepper.value)
            textStyle: AppTypography.bodySmall
            lineHeight: 1 // one line, centred on its box
            color: AppTheme.colors.text
        }
        Rectangle { width: 1; height: parent.height; color: AppTheme.colors.border }
        StepButton {
            objectName: "increase"
            iconName: "add"
            label: "Increase"
            enabled: stepper.canIncrease
            onClicked: stepper.changeRequested(
                NumberStepperRules.increased(stepper.value, stepper.step, stepper.minimum, stepper.maximum))
        }
    }

    component StepButton: Item {
        id: button
        property string iconName
        property string label
        signal clicked()

        width: 28
        height: 28
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: if (button.enabled) button.clicked()

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 5
            color: mouse.containsMouse && button.enabled ? AppTheme.colors.hover : "transparent"
            Behavior on color {
                enabled: Motion.duration > 0
                ColorAnimation { duration: Motion.duration; easing.type: Motion.easing }
            }
        }
        MaterialIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: 14
            color: button.enabled ? AppTheme.colors.textSecondary : AppTheme.colors.textMuted
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}

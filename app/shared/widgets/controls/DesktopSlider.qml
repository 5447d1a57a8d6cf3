import QtQuick
import QtQuick.Templates as T
import Ostrel

// A slider with its value label. It holds no value of its own: moving it asks for the new value
// through changeRequested, and it keeps showing `value` (clamped to the range) until the caller
// hands one back. `labelFunction`, when given, words the label from the shown value.
Row {
    id: root
    property real value: 0
    property real minimum: 0
    property real maximum: 1
    // Number of equal steps the range snaps to; 0 for a continuous slider.
    property int divisions: 0
    property var labelFunction: null
    property string accessibleName
    // Off where the value is already written beside the slider.
    property bool valueLabelShown: true
    signal changeRequested(real value)

    readonly property real shownValue: DesktopSliderRules.shownValue(value, minimum, maximum)
    readonly property string valueLabel: DesktopSliderRules.label(value, minimum, maximum, labelFunction)
    // Where the tick marks sit along the track, 0..1.
    readonly property var tickPositions: {
        const marks = []
        for (let i = 0; divisions > 0 && i <= divisions; ++i)
            marks.push(i / divisions)
        return marks
    }

    spacing: 8
    height: 28

    T.Slider {
        id: slider
        objectName: "slider"
        width: 160
        height: 28
        from: root.minimum
        to: root.maximum
        value: root.shownValue
        stepSize: root.divisions > 0 ? (root.maximum - root.minimum) / root.divisions : 0
        snapMode: root.divisions > 0 ? T.Slider.SnapAlways : T.Slider.NoSnap
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        leftPadding: 6
        rightPadding: 6

        Accessible.role: Accessible.Slider
        Accessible.name: root.accessibleName
        Accessible.description: root.valueLabel

        onMoved: {
            const wanted = slider.value
            // Back to the caller's value: it decides whether the slider really moves.
            slider.value = Qt.binding(() => root.shownValue)
            root.changeRequested(wanted)
        }

        background: Item {
            x: slider.leftPadding
            y: (slider.height - height) / 2
            width: slider.availableWidth
            height: 4

            Rectangle {
                anchors.fill: parent
                radius: 2
                color: AppTheme.colors.surfaceHigh
            }
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: AppTheme.colors.accent
            }
            // Tick marks: all in the inactive colour, then the active ones over them, cut to the
            // active part of the track.
            Repeater {
                model: root.tickPositions
                delegate: Tick { tint: AppTheme.colors.border }
            }
            Item {
                width: slider.visualPosition * parent.width
                height: parent.height
                clip: true
                Item {
                    width: slider.availableWidth
                    height: 4
                    Repeater {
                        model: root.tickPositions
                        delegate: Tick { tint: AppTheme.colors.onAccent }
                    }
                }
            }
        }

        handle: Item {
            x: slider.leftPadding + slider.visualPosition * slider.availableWidth - width / 2
            y: (slider.height - height) / 2
            width: 12
            height: 12

            Rectangle {
                // Hover halo.
                anchors.centerIn: parent
                width: 20
                height: 20
                radius: 10
                color: AppTheme.colors.accentSoft
                visible: slider.hovered || slider.pressed
            }
            Rectangle {
                // Keyboard focus halo.
                anchors.centerIn: parent
                width: 16
                height: 16
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: AppTheme.colors.focusRing
                visible: slider.visualFocus
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: AppTheme.colors.text
            }
        }
    }

    AppText {
        objectName: "valueLabel"
        visible: root.valueLabelShown
        Accessible.ignored: !visible
        width: 40
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: root.valueLabel
        textStyle: AppTypography.bodySmall
        lineHeight: 1 // one line, centred on its box
        color: AppTheme.colors.textSecondary
    }

    component Tick: Rectangle {
        required property real modelData
        property color tint
        x: modelData * (parent ? parent.width : 0) - 1
        y: 1
        width: 2
        height: 2
        radius: 1
        color: tint
    }
}

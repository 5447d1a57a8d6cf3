import QtQuick
import QtQuick.Shapes
import QtQuick.Templates as T
import Ostrel

// A button of a dialog's footer. Destructive actions are filled in the danger colour, primary ones in
// the accent, any other is outlined. While busy it shows a spinner instead of its label and cannot be
// pressed again; a filled button keeps its fill then, so that the spinner stays visible on it.
T.Button {
    id: action
    property string label
    property bool primary: false
    property bool destructive: false
    property bool busy: false

    readonly property bool filled: primary || destructive
    readonly property color fillColor: destructive ? AppTheme.colors.danger
                                                   : (hovered && enabled ? AppTheme.colors.accentBright : AppTheme.colors.accent)
    readonly property color inkColor: filled ? (destructive ? AppTheme.colors.onDanger : AppTheme.colors.onAccent)
                                             : AppTheme.colors.text

    text: label
    enabled: !busy
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    leftPadding: 12
    rightPadding: 12
    implicitHeight: 28
    implicitWidth: Math.max(caption.implicitWidth + leftPadding + rightPadding, 28)

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: action.clicked()

    Keys.onReturnPressed: (event) => { action.clicked(); event.accepted = true }
    Keys.onEnterPressed: (event) => { action.clicked(); event.accepted = true }

    // The label and spinner sit straight in the button: a contentItem may not hold ids.
    Item {
        anchors.fill: parent

        AppText {
            id: caption
            anchors.centerIn: parent
            visible: !action.busy
            text: action.label
            textStyle: AppTypography.labelLarge
            lineHeight: 1 // one line, centred on its box
            color: !action.enabled && action.filled ? AppTheme.colors.textMuted : action.inkColor
        }
        Spinner {
            anchors.centerIn: parent
            visible: action.busy
            running: visible
            color: action.filled ? (action.destructive ? AppTheme.colors.onDanger : AppTheme.colors.onAccent)
                                 : AppTheme.colors.accent
        }
    }

    background: Rectangle {
        radius: 6
        color: action.filled ? (action.enabled || action.busy ? action.fillColor : AppTheme.colors.surfaceHigh)
                             : (action.hovered && action.enabled ? AppTheme.colors.hover : "transparent")
        border.width: action.filled ? 0 : 1
        border.color: AppTheme.colors.border

        Behavior on color {
            enabled: Motion.duration > 0
            ColorAnimation { duration: Motion.duration; easing.type: Motion.easing }
        }

        Rectangle {
            // Keyboard focus halo.
            anchors.fill: parent
            anchors.margins: -2
            radius: 8
            color: "transparent"
            border.width: 2
            border.color: AppTheme.colors.focusRing
            visible: action.visualFocus
        }
    }

    // A 14-pixel ring with a gap, turning.
    component Spinner: Shape {
        id: spinner
        property color color
        property alias running: turn.running
        width: 14
        height: 14

        ShapePath {
            strokeColor: spinner.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 7
                centerY: 7
                radiusX: 6
                radiusY: 6
                startAngle: 0
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            id: turn
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}

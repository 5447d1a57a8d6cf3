import QtQuick
import QtQuick.Templates as T
import Ostrel

// A switch. It holds no value of its own: a click, or Enter or Space while focused, asks for the
// negated value through changeRequested and the caller decides.
T.AbstractButton {
    id: toggle
    property bool value: false
    // What the switch turns on or off, for assistive technology.
    property string accessibleName
    signal changeRequested(bool value)

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitWidth: 36
    implicitHeight: 28
    padding: 0

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.onPressAction: toggle._activate()
    Accessible.onToggleAction: toggle._activate()

    onClicked: toggle._activate()
    Keys.onReturnPressed: (event) => { toggle._activate(); event.accepted = true }
    Keys.onEnterPressed: (event) => { toggle._activate(); event.accepted = true }

    function _activate() {
        toggle.changeRequested(!toggle.value)
    }

    // Drawn straight in the control: a contentItem may not hold ids.
    Item {
        anchors.fill: parent
        Rectangle {
            id: track
            objectName: "track"
            width: 32
            height: 18
            anchors.centerIn: parent
            radius: 9
            color: toggle.value ? (toggle.hovered ? AppTheme.colors.accentBright : AppTheme.colors.accent)
                                : (toggle.hovered ? Qt.tint(AppTheme.colors.surfaceHigh, AppTheme.colors.hover) : AppTheme.colors.surfaceHigh)
            border.width: toggle.value ? 0 : 1
            border.color: AppTheme.colors.border

            Behavior on color {
                enabled: Motion.duration > 0
                ColorAnimation { duration: Motion.duration; easing.type: Motion.easing }
            }

            Rectangle {
                id: knob
                objectName: "knob"
                width: 14
                height: 14
                radius: 7
                y: 2
                x: toggle.value ? track.width - width - 2 : 2
                color: toggle.value ? AppTheme.colors.onAccent : AppTheme.colors.textMuted

                Behavior on x {
                    enabled: Motion.duration > 0
                    NumberAnimation { duration: Motion.duration; easing.type: Motion.easing }
                }
                Behavior on color {
                    enabled: Motion.duration > 0
                    ColorAnimation { duration: Motion.duration; easing.type: Motion.easing }
                }
            }

            Rectangle {
                // Keyboard focus halo.
                anchors.fill: parent
                anchors.margins: -2
                radius: 11
                color: "transparent"
                border.width: 2
                border.color: AppTheme.colors.focusRing
                visible: toggle.visualFocus
            }
        }
    }
}

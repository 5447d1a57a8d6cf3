import QtQuick
import QtQuick.Templates as T
import Ostrel

// A checkbox with its label. It holds no value of its own: a click, or Enter or Space while focused,
// asks for the negated value through changeRequested and the caller decides.
T.AbstractButton {
    id: box
    property bool value: false
    property string label
    signal changeRequested(bool value)

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: 28
    implicitWidth: square.width + (label.length > 0 ? 8 + caption.implicitWidth : 0)
    padding: 0

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.onPressAction: box._activate()
    Accessible.onToggleAction: box._activate()

    onClicked: box._activate()
    Keys.onReturnPressed: (event) => { box._activate(); event.accepted = true }
    Keys.onEnterPressed: (event) => { box._activate(); event.accepted = true }

    function _activate() {
        box.changeRequested(!box.value)
    }

    // Drawn straight in the control: a contentItem may not hold ids.
    Item {
        anchors.fill: parent
        Rectangle {
            id: square
            objectName: "checkSquare"
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            radius: 4
            color: box.value ? AppTheme.colors.accent : (box.hovered ? AppTheme.colors.hover : "transparent")
            border.width: box.value ? 0 : 1.5
            border.color: box.hovered ? AppTheme.colors.textMuted : AppTheme.colors.border

            Behavior on color {
                enabled: Motion.duration > 0
                ColorAnimation { duration: Motion.duration; easing.type: Motion.easing }
            }

            MaterialIcon {
                anchors.centerIn: parent
                name: "check"
                size: 12
                color: AppTheme.colors.onAccent
                visible: box.value
            }

            Rectangle {
                // Keyboard focus halo.
                anchors.fill: parent
                anchors.margins: -2
                radius: 6
                color: "transparent"
                border.width: 2
                border.color: AppTheme.colors.focusRing
                visible: box.visualFocus
            }
        }

        AppText {
            id: caption
            anchors { left: square.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
            visible: box.label.length > 0
            text: box.label
            textStyle: AppTypography.bodyMedium
            lineHeight: 1 // one line, centred on its box
            color: AppTheme.colors.text
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// A small square icon button with a tooltip whose icon takes a given colour (danger while a switch
// such as mute is on).
T.AbstractButton {
    id: button
    property string iconName
    property string tip
    property color tint: AppTheme.colors.textSecondary
    property int iconSize: 18
    implicitWidth: 28
    implicitHeight: 28
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Accessible.ignored: !visible
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.iconSize
            color: button.tint
        }
    }
    background: Rectangle {
        radius: 6
        color: button.hovered || button.visualFocus ? AppTheme.colors.hover : "transparent"
        FocusHalo { radius: 8; shown: button.visualFocus }
    }
    AppToolTip {
        visible: button.hovered && button.tip !== ""
        text: button.tip
    }
}

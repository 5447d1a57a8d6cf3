import QtQuick
import QtQuick.Templates as T
import Ostrel

// A 24-pixel icon button with a tooltip, drawn in a colour of its own (danger for deleting).
T.AbstractButton {
    id: button
    property string iconName
    property string tip
    property color tone: AppTheme.colors.textSecondary
    implicitWidth: 24
    implicitHeight: 24
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    contentItem: MaterialIcon {
        name: button.iconName
        size: 16
        color: button.tone
    }
    background: Rectangle {
        radius: 4
        color: button.hovered || button.visualFocus ? AppTheme.colors.hover : "transparent"
        FocusHalo { radius: 6; shown: button.visualFocus }
    }
    AppToolTip {
        visible: button.hovered && button.tip !== ""
        text: button.tip
    }
}

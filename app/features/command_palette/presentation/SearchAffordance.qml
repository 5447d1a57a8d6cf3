import QtQuick
import Ostrel

// The title bar's way into the command palette for the mouse: a small field-shaped button.
Rectangle {
    id: button
    signal clicked()

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 24
    radius: 6
    color: mouse.containsMouse ? AppTheme.colors.hover : AppTheme.colors.surface
    border.color: button.activeFocus ? AppTheme.colors.focusRing : AppTheme.colors.border
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: "Search or jump to"
    Accessible.description: "Ctrl K"
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 14
            color: AppTheme.colors.textMuted
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Search or jump to"
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textMuted
            lineHeight: 1
        }
        Item { width: 4; height: 1 }
        KeyCap { anchors.verticalCenter: parent.verticalCenter; text: "Ctrl" }
        KeyCap { anchors.verticalCenter: parent.verticalCenter; text: "K" }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    FocusHalo {
        shown: button.activeFocus && !mouse.pressed
    }
}

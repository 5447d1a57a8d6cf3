import QtQuick
import Ostrel

// The frame of every agent card: at most 520 wide, a 3-wide bar in the card's colour along the
// left edge, the content on the raised surface inside an outline.
Item {
    id: shell
    property color accent: AppTheme.colors.accent
    default property alias content: column.data

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        clip: true

        Rectangle {
            width: 3
            height: parent.height
            color: shell.accent
        }
    }
    Column {
        id: column
        x: 14
        y: 10
        width: shell.width - 26
        spacing: 6
    }
}

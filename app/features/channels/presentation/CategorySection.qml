import QtQuick
import Ostrel

// The header row of one category of the channel tree: a chevron, the name in capitals, and a "+"
// that creates a channel in it. A click on the row folds or unfolds the category; its channels are
// the rows that follow it in the tree.
Item {
    id: section
    property string name
    property bool expanded: true
    signal toggleRequested()
    signal createRequested()

    implicitHeight: 28
    Accessible.role: Accessible.Button
    Accessible.name: section.name
    Accessible.onPressAction: section.toggleRequested()

    MouseArea {
        id: headerMouse
        objectName: "categoryHeader"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: section.toggleRequested()
    }
    MaterialIcon {
        id: chevron
        anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
        name: section.expanded ? "expand_more" : "chevron_right"
        size: 14
        color: headerMouse.containsMouse ? AppTheme.colors.text : AppTheme.colors.textMuted
    }
    AppText {
        anchors { left: chevron.right; leftMargin: 2; right: plus.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
        text: section.name.toUpperCase()
        textStyle: AppTypography.labelSmall
        lineHeight: 1
        color: headerMouse.containsMouse ? AppTheme.colors.text : AppTheme.colors.textMuted
        elide: Text.ElideRight
    }
    Rectangle {
        id: plus
        objectName: "createChannelButton"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: 20
        height: 20
        radius: 4
        color: plusMouse.containsMouse ? AppTheme.colors.hover : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: "Create Channel"
        MaterialIcon {
            anchors.centerIn: parent
            name: "add"
            size: 16
            color: plusMouse.containsMouse ? AppTheme.colors.text : AppTheme.colors.textMuted
        }
        MouseArea {
            id: plusMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: section.createRequested()
        }
        AppToolTip {
            text: "Create Channel"
            visible: plusMouse.containsMouse
        }
    }
}

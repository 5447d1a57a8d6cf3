import QtQuick
import Ostrel

// The hover toolbar of a message: add a reaction, reply, more options.
Rectangle {
    id: bar
    signal reactRequested()
    signal replyRequested()
    signal moreRequested()
    implicitWidth: buttons.implicitWidth + 8
    implicitHeight: 32
    radius: 6
    color: AppTheme.colors.surfaceRaised
    border.color: AppTheme.colors.border

    Row {
        id: buttons
        anchors.centerIn: parent
        spacing: 2
        IconButton { objectName: "addReactionButton"; iconName: "add_reaction"; tip: "Add reaction"; onClicked: bar.reactRequested() }
        IconButton { iconName: "reply"; tip: "Reply"; onClicked: bar.replyRequested() }
        IconButton { iconName: "more_horiz"; tip: "More options"; onClicked: bar.moreRequested() }
    }
}

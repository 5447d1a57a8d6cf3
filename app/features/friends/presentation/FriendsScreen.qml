import QtQuick
import QtQuick.Layouts
import Ostrel

// The page at "/friends": a header bar, then the friends table centred.
FocusScope {
    id: screen
    objectName: "friendsScreen"
    Accessible.role: Accessible.Pane
    Accessible.name: "Friends"
    Component.onCompleted: table.forceActiveFocus()

    Rectangle {
        id: header
        width: parent.width
        height: 40
        color: AppTheme.colors.bg
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8
            MaterialIcon {
                name: "people"
                size: 20
            }
            AppText {
                Layout.fillWidth: true
                text: "Friends"
                textStyle: AppTypography.titleMedium
                color: AppTheme.colors.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppButton {
                objectName: "addFriendButton"
                kind: "filled"
                iconName: "person_add"
                text: "Add friend"
                onClicked: searchDialog.open()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppTheme.colors.border
        }
    }

    UserSearchDialog {
        id: searchDialog
    }

    FriendsTable {
        id: table
        focus: true
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 1100)
    }
}

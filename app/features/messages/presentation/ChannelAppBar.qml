import QtQuick
import Ostrel

// The channel's header: its icon and name, search, and the members toggle.
Rectangle {
    id: bar
    property string channelName
    property string channelType: "text"
    property bool cached: false
    property bool membersVisible: false
    signal searchRequested()
    signal membersToggled()

    implicitHeight: 40
    color: AppTheme.colors.surface

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
            visible: !bar.cached || bar.channelType === "voice"
            name: bar.channelType === "voice" ? "volume_up" : "chat_bubble_outline"
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.cached && bar.channelType !== "voice"
            Accessible.ignored: true
            text: "#"
            textStyle: AppTypography.titleMedium
            color: AppTheme.colors.textSecondary
            lineHeight: 1
        }
        AppText {
            objectName: "channelTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.channelName !== "" ? bar.channelName : "Direct Message"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            textStyle: AppTypography.titleSmall
            lineHeight: 1
        }
    }
    Row {
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 4
        IconButton { iconName: "search"; tip: "Search"; onClicked: bar.searchRequested() }
        IconButton {
            objectName: "membersToggle"
            iconName: "group"
            tip: "Members"
            highlighted: bar.membersVisible
            // A toggle to a screen reader: whether the member list is shown.
            Accessible.checkable: true
            Accessible.checked: bar.membersVisible
            onClicked: bar.membersToggled()
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.colors.border
    }
}

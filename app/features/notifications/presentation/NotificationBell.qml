import QtQuick
import Ostrel

// The bell of the server rail: its badge counts unread feed entries plus unread friend requests,
// and a click opens the feed.
Item {
    id: bell
    objectName: "notificationBell"
    readonly property NotificationsNotifier store: AppContainer.notifications
    // The badge's number; bound to the store unless a preview sets it.
    property int count: store.totalUnread + store.unreadFriendRequests
    property alias dialog: feedDialog

    implicitWidth: 48
    implicitHeight: 48
    Accessible.role: Accessible.Button
    Accessible.name: "Notifications"
    Accessible.onPressAction: feedDialog.open()

    Rectangle {
        anchors.centerIn: parent
        width: 40
        height: 40
        radius: 8
        color: mouse.containsMouse ? AppTheme.colors.hover : "transparent"
    }
    MaterialIcon {
        id: icon
        anchors.centerIn: parent
        name: "notifications"
        size: 22
        color: mouse.containsMouse ? AppTheme.colors.text : AppTheme.colors.textSecondary
    }
    Rectangle {
        objectName: "notificationBadge"
        visible: bell.count > 0
        x: icon.x + icon.width - 8
        y: icon.y - 5
        height: 16
        width: Math.max(16, badgeText.implicitWidth + 8)
        radius: 8
        color: AppTheme.colors.danger
        border.color: AppTheme.colors.bg
        border.width: 2

        AppText {
            id: badgeText
            anchors.centerIn: parent
            text: NotificationLook.badgeLabel(bell.count)
            textStyle: AppTypography.labelSmall
            font.weight: Font.Bold
            font.pixelSize: 10
            lineHeight: 1 // one line, centred on its box
            color: AppTheme.colors.onDanger
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: feedDialog.open()
    }
    AppToolTip {
        text: "Notifications"
        visible: mouse.containsMouse
    }
    NotificationsDialog {
        id: feedDialog
    }
}

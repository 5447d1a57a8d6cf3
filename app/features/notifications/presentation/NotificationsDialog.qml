import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// The notification feed, newest first, with "Mark all read".
T.Popup {
    id: dialog
    objectName: "notificationsDialog"
    readonly property NotificationsNotifier store: AppContainer.notifications
    // The entries shown; bound to the store unless a preview sets it.
    property var notifications: store.notifications
    readonly property bool empty: notifications.length === 0

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(400, parent ? parent.width - 32 : 400)
    height: Math.min(480, parent ? parent.height - 32 : 480, layout.implicitHeight)

    T.Overlay.modal: Rectangle { color: AppTheme.colors.scrim }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.duration; easing.type: Motion.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.duration; easing.type: Motion.easing }
    }
    background: Rectangle {
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 12
    }

    ColumnLayout {
        id: layout
        width: dialog.width
        height: dialog.height
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            spacing: 8

            MaterialIcon {
                name: "notifications"
                size: 18
                color: AppTheme.colors.text
            }
            AppText {
                Layout.fillWidth: true
                text: "Notifications"
                textStyle: AppTypography.titleMedium
                lineHeight: 1 // one line, centred on its box
            }
            AppButton {
                objectName: "markAllRead"
                visible: !dialog.empty
                kind: "text"
                text: "Mark all read"
                onClicked: dialog.store.markAllRead()
            }
            Rectangle {
                implicitWidth: 28
                implicitHeight: 28
                radius: 4
                color: closeMouse.containsMouse ? AppTheme.colors.hover : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: "Close"
                Accessible.onPressAction: dialog.close()
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 16
                }
                MouseArea {
                    id: closeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: dialog.close()
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppTheme.colors.border
        }

        Column {
            visible: dialog.empty
            Layout.fillWidth: true
            Layout.preferredHeight: 180
            topPadding: 48
            spacing: 12
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "notifications_none"
                size: 40
                color: AppTheme.colors.textMuted
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No notifications"
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textMuted
            }
        }

        ListView {
            id: list
            visible: !dialog.empty
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            clip: true
            model: dialog.notifications
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: AppScrollBar {}
            delegate: NotificationTile {
                width: ListView.view.width
            }
        }
    }
}

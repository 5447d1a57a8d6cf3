import QtQuick
import Ostrel

// One webhook: its name, the channel it posts into, and a delete button.
Item {
    id: row
    required property var webhook
    required property string channelLabel
    signal deleteRequested()

    objectName: "webhookRow-" + webhook.id
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: rowMouse.containsMouse ? AppTheme.colors.hover : "transparent"
    }
    MouseArea {
        id: rowMouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    MaterialIcon {
        id: icon
        anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        name: "smart_toy"
        size: 20
        color: AppTheme.colors.textSecondary
    }
    Column {
        anchors { left: icon.right; leftMargin: 10; right: remove.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        AppText {
            width: parent.width
            text: row.webhook.name
            textStyle: AppTypography.bodyMedium
            elide: Text.ElideRight
        }
        AppText {
            objectName: "webhookChannel"
            width: parent.width
            text: row.channelLabel
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textMuted
            elide: Text.ElideRight
        }
    }
    ToneIconButton {
        id: remove
        objectName: "deleteWebhookButton"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        iconName: "delete"
        tip: "Delete webhook"
        Accessible.name: "Delete webhook " + row.webhook.name
        tone: AppTheme.colors.danger
        onClicked: row.deleteRequested()
    }
}

import QtQuick
import Ostrel

// The card of a notification toast: a stripe and a round icon badge in the type's colour, the
// title and up to two lines of body, and a close button.
Item {
    id: card
    property string type
    property string title
    property string body
    readonly property color tone: AppTheme.colors[NotificationLook.colorRoleFor(type, true)]

    signal clicked()
    signal closeClicked()

    implicitWidth: 320
    implicitHeight: Math.max(60, texts.implicitHeight + 24)

    SoftShadow {
        x: -16
        y: -16 + 4
        width: card.width + 32
        height: card.height + 32
        shapeWidth: card.width
        shapeHeight: card.height
        radius: 10
        blur: 16
        color: Qt.rgba(0, 0, 0, 0.25)
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 10
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        clip: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: card.title + ": " + card.body

        Rectangle {
            x: 1
            y: 1
            width: 3
            height: parent.height - 2
            color: card.tone
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.clicked()
        }
        Rectangle {
            id: badge
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: Qt.rgba(card.tone.r, card.tone.g, card.tone.b, 0.15)
            MaterialIcon {
                anchors.centerIn: parent
                name: NotificationLook.iconFor(card.type, true)
                size: 18
                color: card.tone
            }
        }
        Column {
            id: texts
            anchors { left: badge.right; leftMargin: 12; right: close.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            spacing: 2
            AppText {
                width: parent.width
                text: card.title
                textStyle: AppTypography.bodyMedium
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            AppText {
                width: parent.width
                text: card.body
                textStyle: AppTypography.bodySmall
                font.pixelSize: 12
                color: AppTheme.colors.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Rectangle {
            id: close
            objectName: "toastClose"
            anchors { right: parent.right; rightMargin: 8; top: parent.top; topMargin: 8 }
            width: 20
            height: 20
            radius: 4
            color: closeMouse.containsMouse ? AppTheme.colors.hover : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: "Dismiss"
            Accessible.onPressAction: card.closeClicked()
            MaterialIcon {
                anchors.centerIn: parent
                name: "close"
                size: 14
                color: AppTheme.colors.textMuted
            }
            MouseArea {
                id: closeMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: card.closeClicked()
            }
        }
    }
}

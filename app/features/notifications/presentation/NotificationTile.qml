import QtQuick
import Ostrel

// One feed entry: icon by type, title (semi-bold while unread), body and an unread dot.
Rectangle {
    id: tile
    required property var modelData
    readonly property bool unread: !modelData.read
    readonly property color tone: AppTheme.colors[NotificationLook.colorRoleFor(modelData.type, false)]

    implicitHeight: Math.max(56, texts.implicitHeight + 20)
    color: unread ? Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.06)
                  : "transparent"

    MaterialIcon {
        id: icon
        x: 16
        y: 14
        name: NotificationLook.iconFor(tile.modelData.type, false)
        size: 20
        color: tile.tone
    }
    Column {
        id: texts
        anchors { left: icon.right; leftMargin: 12; right: dot.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 2
        AppText {
            width: parent.width
            text: tile.modelData.title
            textStyle: AppTypography.titleSmall
            font.weight: tile.unread ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
        }
        AppText {
            width: parent.width
            text: tile.modelData.body
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Rectangle {
        id: dot
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        width: 8
        height: 8
        radius: 4
        color: AppTheme.colors.accent
        visible: tile.unread
    }
}

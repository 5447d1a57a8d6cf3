import QtQuick
import Ostrel

// What the shell shows while no channel is open.
Rectangle {
    color: AppTheme.colors.bg

    Column {
        anchors.centerIn: parent
        spacing: 8

        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "forum"
            size: 40
            color: AppTheme.colors.textMuted
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Pick a channel"
            textStyle: AppTypography.titleMedium
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Or hit Ctrl+K to jump straight to one."
            textStyle: AppTypography.bodyMedium
            color: AppTheme.colors.textSecondary
        }
    }
}

import QtQuick
import Ostrel

// Shown instead of the panes when the window is too narrow for them.
Rectangle {
    id: fallback
    property int minimumWidth: 720
    color: AppTheme.colors.bg

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            radius: 12
            color: AppTheme.colors.accent
            MaterialIcon {
                anchors.centerIn: parent
                name: "chat_bubble"
                size: 20
                color: AppTheme.colors.onAccent
            }
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Ostrel needs a wider window"
            textStyle: AppTypography.titleMedium
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "The desktop app needs at least " + fallback.minimumWidth
                  + "px across. Resize the window, or open Ostrel on a larger screen."
            textStyle: AppTypography.bodyMedium
            color: AppTheme.colors.textSecondary
        }
    }
}

import QtQuick
import Ostrel

// A channel with no messages yet.
Item {
    id: empty
    // The channel's name, or empty when the channel is not known (a direct conversation).
    property string channelName

    Column {
        anchors.centerIn: parent
        spacing: 8
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "#"
            textStyle: AppTypography.displayMedium
            color: AppTheme.colors.textMuted
        }
        AppText {
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.channelName !== "" ? "Nothing in #" + empty.channelName + " yet" : "Nothing here yet"
            textStyle: AppTypography.titleMedium
        }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Say something."
            textStyle: AppTypography.bodyMedium
            color: AppTheme.colors.textSecondary
        }
    }
}

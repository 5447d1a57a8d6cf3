import QtQuick
import Ostrel

// Under a message that could not be sent: the failure, and what can be done about it.
Row {
    signal retryRequested()
    signal dismissRequested()
    spacing: 6
    MaterialIcon { name: "error"; size: 14; color: AppTheme.colors.danger; anchors.verticalCenter: parent.verticalCenter }
    AppText { text: "Failed to send"; textStyle: AppTypography.bodySmall; color: AppTheme.colors.danger; lineHeight: 1; anchors.verticalCenter: parent.verticalCenter }
    AppButton {
        objectName: "retryButton"
        kind: "text"
        text: "Retry"
        onClicked: parent.retryRequested()
    }
    AppText { text: "·"; textStyle: AppTypography.bodySmall; lineHeight: 1; anchors.verticalCenter: parent.verticalCenter }
    AppButton {
        kind: "text"
        text: "Dismiss"
        onClicked: parent.dismissRequested()
    }
}

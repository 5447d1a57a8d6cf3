import QtQuick
import Ostrel

// In place of a history that could not be loaded: what went wrong and a way to try again.
Column {
    id: failure
    // The channel's message store (its error and refresh()).
    property var store: null
    objectName: "loadError"
    spacing: 8

    MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 32; color: AppTheme.colors.danger }
    AppText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Failed to load messages"
        textStyle: AppTypography.titleMedium
    }
    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: failure.store && failure.store.status === "error" ? FriendlyErrors.friendlyApiError(failure.store.error) : ""
        textStyle: AppTypography.bodySmall
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
    AppButton {
        objectName: "retryLoad"
        anchors.horizontalCenter: parent.horizontalCenter
        kind: "outlined"
        text: "Retry"
        onClicked: failure.store.refresh()
    }
}

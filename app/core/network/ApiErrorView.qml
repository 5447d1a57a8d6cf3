import QtQuick
import Ostrel

// The standard panel for something that failed to load: an icon, the failure in one sentence and,
// when the owner can try again, a button that does.
Item {
    id: view

    // The caught failure to word (a caughtError).
    property var error
    // Whether the owner can try again: shows "Try again", which raises `retryRequested`.
    property bool retryable: false
    signal retryRequested()

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 12

        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloud_off"
            size: 32
            color: AppTheme.colors.textMuted
        }

        AppText {
            objectName: "errorText"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, Math.max(0, view.width - 48))
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: FriendlyErrors.friendlyApiError(view.error)
        }

        AppButton {
            objectName: "retryButton"
            visible: view.retryable
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "text"
            text: "Try again"
            onClicked: view.retryRequested()
        }
    }
}

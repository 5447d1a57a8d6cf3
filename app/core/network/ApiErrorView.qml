import QtQuick
import Ostrel

// The standard panel for something that failed to load: an icon, the failure in one sentence and,
// when the owner can try again, a button that does.
Item {
    id: view

    // The caught failure to word (a caughtError).
    property var error
    // Called by "Try again"; without it there is no button.
    property var retryAction: null

    function runRetry() {
        const action = view.retryAction
        if (action)
            action()
    }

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

        AppText {
            id: retryButton
            objectName: "retryButton"
            visible: view.retryAction !== null && view.retryAction !== undefined
            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: AppTypography.labelLarge
            color: retryArea.containsMouse ? AppTheme.colors.accentBright : AppTheme.colors.accent
            text: qsTr("Try again")
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: view.runRetry()

            MouseArea {
                id: retryArea
                anchors.fill: parent
                anchors.margins: -6
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: view.runRetry()
            }
        }
    }
}

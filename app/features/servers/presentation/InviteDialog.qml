import QtQuick
import QtQuick.Layouts
import Ostrel

// Shows a server's invite code with a button that copies it.
AppDialog {
    id: dialog
    property string inviteCode

    title: "Invite People"
    maxWidth: 420

    AppText {
        text: "Share this invite code:"
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.textSecondary
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 44
        radius: 6
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border

        Text {
            objectName: "inviteCode"
            anchors { left: parent.left; leftMargin: 12; right: copyButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: dialog.inviteCode
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 16
            color: AppTheme.colors.text
            elide: Text.ElideRight
        }
        AppButton {
            id: copyButton
            objectName: "copyButton"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            kind: "filled"
            text: "Copy"
            onClicked: {
                ServerRules.copyToClipboard(dialog.inviteCode)
                AppOverlay.showToast(dialog, "Invite code copied!", ToastKind.Info)
            }
        }
    }

    actions: [
        AppDialogAction {
            label: "Close"
            onClicked: dialog.close()
        }
    ]
}

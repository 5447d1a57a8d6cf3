import QtQuick
import QtQuick.Layouts
import Ostrel

// The one time a webhook's secret URL is shown.
AppDialog {
    id: dialog
    property string url

    objectName: "webhookUrlDialog"
    title: "Copy this URL now"
    iconName: "key"
    maxWidth: 480
    // Nothing of the secret stays behind once the dialog is gone.
    onClosed: dialog.url = ""
    onOpened: urlText.forceActiveFocus(Qt.TabFocusReason)

    AppText {
        Layout.fillWidth: true
        text: "It is shown once. The list never returns the token again, so if you lose it you will need a new webhook."
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.warning
        wrapMode: Text.Wrap
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: urlText.implicitHeight + 16
        radius: 6
        color: AppTheme.colors.bg
        border.color: AppTheme.colors.border
        TextEdit {
            id: urlText
            objectName: "webhookUrl"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
            readOnly: true
            selectByMouse: true
            activeFocusOnTab: true
            wrapMode: TextEdit.WrapAnywhere
            text: dialog.url
            font.family: "monospace"
            font.pixelSize: 12
            color: AppTheme.colors.text
            selectionColor: AppTheme.colors.accentSoft
            selectedTextColor: AppTheme.colors.text
            Accessible.role: Accessible.StaticText
            Accessible.name: "Webhook URL"
            Accessible.description: text
            FocusHalo { anchors.margins: -6; shown: urlText.activeFocus }
        }
    }

    actions: [
        AppDialogAction {
            objectName: "copyUrlAction"
            label: "Copy"
            onClicked: {
                ServerRules.copyToClipboard(dialog.url)
                AppOverlay.showToast(dialog, "Webhook URL copied", ToastKind.Info)
                dialog.close()
            }
        },
        AppDialogAction {
            label: "Done"
            primary: true
            onClicked: dialog.close()
        }
    ]
}

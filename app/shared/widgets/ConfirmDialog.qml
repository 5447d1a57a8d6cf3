import QtQuick
import QtQuick.Layouts
import Ostrel

// The yes/no question of showConfirmDialog. Enter confirms; any other way out answers false. The
// texts are copied in: the request goes away as soon as it is answered, while the dialog still fades.
AppDialog {
    id: confirm
    required property ConfirmRequest request
    required property string message
    required property string confirmLabel

    iconName: "warning"
    maxWidth: 420
    scrollable: false
    submitAction: () => confirm.answer(true)
    actions: [
        AppDialogAction {
            objectName: "cancelAction"
            label: "Cancel"
            onClicked: confirm.answer(false)
        },
        AppDialogAction {
            objectName: "confirmAction"
            label: confirm.confirmLabel
            destructive: true
            onClicked: confirm.answer(true)
        }
    ]

    AppText {
        Layout.fillWidth: true
        text: confirm.message
        textStyle: AppTypography.bodyMedium
        wrapMode: Text.Wrap
    }

    onClosed: confirm.answer(false)

    function answer(confirmed) {
        if (confirm.request)
            confirm.request.answer(confirmed)
        confirm.close()
    }
}

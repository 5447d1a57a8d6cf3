import QtQuick
import QtQuick.Layouts
import Ostrel

// The yes/no question of showConfirmDialog. Enter confirms; any other way out answers false.
AppDialog {
    id: confirm
    required property ConfirmRequest request

    title: request.title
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
            label: confirm.request.confirmLabel
            destructive: true
            onClicked: confirm.answer(true)
        }
    ]

    AppText {
        Layout.fillWidth: true
        text: confirm.request.message
        textStyle: AppTypography.bodyMedium
        wrapMode: Text.Wrap
    }

    onClosed: confirm.answer(false)

    function answer(confirmed) {
        confirm.request.answer(confirmed)
        confirm.close()
    }
}

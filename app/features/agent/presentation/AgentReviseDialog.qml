import QtQuick
import QtQuick.Layouts
import Ostrel

// Asks the requester what should change. "Send" (or Enter) hands back the text; "Cancel" nothing.
AppDialog {
    id: dialog
    property string prompt
    signal sent(string text)

    title: "Request changes"
    maxWidth: 420
    submitAction: () => dialog._send()

    onOpened: {
        field.text = ""
        field.focusInput()
    }

    ForgeTextArea {
        id: field
        objectName: "reviseField"
        Layout.fillWidth: true
        placeholderText: dialog.prompt
        label: dialog.prompt
        minLines: 2
        maxLines: 4
        maxLength: 2000
        enterSends: true
        onSendRequested: dialog._send()
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            objectName: "reviseSend"
            label: "Send"
            primary: true
            onClicked: dialog._send()
        }
    ]

    function _send() {
        const text = field.text
        dialog.close()
        dialog.sent(text)
    }
}

import QtQuick
import QtQuick.Layouts
import Ostrel

// Renames a channel; the tree follows through the backend's change event.
AppDialog {
    id: dialog
    property ServerSession session: AppContainer.serverSession
    property string channelId

    title: "Edit Channel"
    maxWidth: 440
    submitAction: () => dialog.save()

    function openFor(channel) {
        dialog.channelId = channel.id
        nameField.text = channel.name
        dialog.open()
        nameField.focusInput()
    }

    function save() {
        const name = nameField.text.trim()
        if (name.length === 0 || !dialog.session)
            return
        // Failures are ignored: the tree shows whatever the backend has.
        dialog.session.renameChannelFromView(dialog.channelId, name)
        dialog.close()
    }

    AppTextField {
        id: nameField
        Layout.fillWidth: true
        label: "Channel name"
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            label: "Save"
            primary: true
            onClicked: dialog.save()
        }
    ]
}

import QtQuick
import QtQuick.Layouts
import Ostrel

// The name and the channel of a new webhook.
AppDialog {
    id: dialog
    // { id, label } choices of the server's text channels.
    property var channels: []
    property string channelId
    property alias name: nameField.text
    signal confirmed(string channelId, string name)

    objectName: "newWebhookDialog"
    title: "New webhook"
    iconName: "smart_toy"
    maxWidth: 420
    submitAction: () => dialog.confirm()
    onAboutToShow: {
        nameField.text = "Bot"
        dialog.channelId = dialog.channels.length > 0 ? dialog.channels[0].id : ""
        nameField.focusInput()
    }

    function confirm() {
        dialog.close()
        dialog.confirmed(dialog.channelId, nameField.text.trim())
    }

    AppTextField {
        id: nameField
        objectName: "webhookName"
        Layout.fillWidth: true
        label: "Name"
    }
    DesktopSelect {
        objectName: "webhookChannel"
        Layout.fillWidth: true
        options: dialog.channels.map(channel => ({ value: channel.id, label: channel.label }))
        value: dialog.channelId
        onChangeRequested: value => dialog.channelId = value
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            objectName: "createWebhookAction"
            label: "Create"
            primary: true
            onClicked: dialog.confirm()
        }
    ]
}

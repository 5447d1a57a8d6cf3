import QtQuick
import QtQuick.Layouts
import Ostrel

// Renames a server and shows the repository it is bound to.
AppDialog {
    id: dialog
    property ServerSession session: AppContainer.serverSession
    property string serverId
    property string serverName
    property bool saving: false

    title: "Server Settings"
    maxWidth: 440
    submitAction: () => dialog.save()
    onAboutToShow: {
        nameField.text = dialog.serverName
        nameField.focusInput()
        // Each opening shows the bindings as they are now.
        bindingPanel.load()
    }

    function save() {
        const name = nameField.text.trim()
        if (name.length === 0 || dialog.saving || !dialog.session)
            return
        dialog.saving = true
        dialog.session.renameServerFromView(dialog.serverId, name).then(result => {
            dialog.saving = false
            if (!result.ok)
                AppOverlay.showToast(dialog, FriendlyErrors.friendlyApiError(result.error, "Could not rename the server."),
                                     ToastKind.Error)
            dialog.close()
        })
    }

    AppTextField {
        id: nameField
        Layout.fillWidth: true
        label: "Server name"
    }
    AppText {
        text: "LINKED REPOSITORY"
        textStyle: AppTypography.labelSmall
        color: AppTheme.colors.textMuted
    }
    GitHubWebhookSetup {
        id: bindingPanel
        Layout.fillWidth: true
        serverId: dialog.serverId
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            label: "Save"
            primary: true
            busy: dialog.saving
            onClicked: dialog.save()
        }
    ]
}

import QtQuick
import QtQuick.Layouts
import Ostrel

// Asks the backend's AI to rewrite one file of the server's repository and open a pull request for
// it. The texts stay while the dialog is open, also after a failure.
AppDialog {
    id: dialog
    property string serverId
    property bool busy: false

    title: "Ask AI for a change"
    iconName: "auto_awesome"
    maxWidth: 560

    onOpened: fileField.focusInput()
    onClosed: {
        fileField.text = ""
        instructionField.text = ""
    }

    function submit() {
        const path = fileField.text.trim()
        const instruction = instructionField.text.trim()
        if (path.length === 0 || instruction.length === 0) {
            AppOverlay.showToast(dialog, "Both a file and an instruction are needed", ToastKind.Error)
            return
        }
        dialog.busy = true
        GithubModule.propose(dialog.serverId, path, instruction).then(result => {
            dialog.busy = false
            if (result.ok) {
                const target = dialog.serverId
                dialog.close()
                AppOverlay.showToast(dialog, GithubModule.proposeSuccessText(result.value), ToastKind.Info)
                AppContainer.router.go("/server/" + target + "/pulls")
            } else {
                AppOverlay.showToast(dialog, FriendlyErrors.friendlyApiError(result.error, "Could not open a pull request."),
                                     ToastKind.Error)
            }
        })
    }

    ForgeLabel {
        Layout.fillWidth: true
        text: "The AI rewrites one file and opens a pull request against the repository bound to this server. Nothing is merged, and the default branch is never touched."
        size: 12
        color: AppTheme.colors.textSecondary
    }
    AppTextField {
        id: fileField
        objectName: "proposeFile"
        Layout.fillWidth: true
        width: parent.width
        label: "File"
        placeholderText: "src/config/timeouts.ts"
        enabled: !dialog.busy
        onAccepted: instructionField.focusInput()
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        AppText { text: "What should change"; textStyle: AppTypography.bodySmall; Accessible.ignored: true }
        ForgeTextArea {
            id: instructionField
            objectName: "proposeInstruction"
            Layout.fillWidth: true
            label: "What should change"
            placeholderText: "Rename the timeout constant and document why it is 30s"
            minLines: 3
            maxLines: 6
            enabled: !dialog.busy
        }
    }
    Row {
        visible: dialog.busy
        spacing: 8
        AppSpinner { size: 14; anchors.verticalCenter: parent.verticalCenter }
        ForgeLabel { text: "Reading the file, asking the model, opening the pull request…"; size: 11.5; color: AppTheme.colors.textMuted }
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            objectName: "proposeSubmit"
            label: dialog.busy ? "Working…" : "Open pull request"
            enabled: !dialog.busy
            onClicked: dialog.submit()
        }
    ]
}

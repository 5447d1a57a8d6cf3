import QtQuick
import QtQuick.Layouts
import Ostrel

// Asks for the current password and a new one twice. The backend then ends every other session of
// the account; this device carries on with the fresh tokens it hands back.
AppDialog {
    id: dialog
    title: "Change password"
    iconName: "key"
    maxWidth: 420
    submitAction: () => dialog.save()
    readonly property alias currentField: current

    function save() {
        if (!form.busy)
            form.submit(current.text, password.text, confirmation.text)
    }

    onAboutToShow: {
        current.text = ""
        password.text = ""
        form.clearError()
        confirmation.text = ""
        current.focusInput()
    }

    ChangePasswordForm {
        id: form
        onSucceeded: {
            dialog.close()
            AppOverlay.showToast(dialog.parent, "Password changed", ToastKind.Success)
        }
    }

    AppTextField {
        id: current
        objectName: "currentPassword"
        Layout.fillWidth: true
        label: "Current password"
        echoMode: TextInput.Password
        revealable: true
        KeyNavigation.tab: password.input
    }
    AppTextField {
        id: password
        objectName: "newPassword"
        Layout.fillWidth: true
        label: "New password"
        echoMode: TextInput.Password
        revealable: true
        KeyNavigation.tab: confirmation.input
    }
    AppText {
        text: "At least 8 characters"
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.textSecondary
    }
    AppTextField {
        id: confirmation
        objectName: "confirmPassword"
        Layout.fillWidth: true
        label: "Confirm new password"
        echoMode: TextInput.Password
        revealable: true
    }
    AppText {
        objectName: "passwordError"
        Layout.fillWidth: true
        visible: form.errorText !== ""
        text: form.errorText
        color: AppTheme.colors.danger
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            label: "Change password"
            primary: true
            busy: form.busy
            onClicked: dialog.save()
        }
    ]
}

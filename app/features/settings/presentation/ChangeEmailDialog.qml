import QtQuick
import QtQuick.Layouts
import Ostrel

// Changes the sign-in address; the current password confirms it is the owner asking.
AppDialog {
    id: dialog
    title: "Change email"
    iconName: "alternate_email"
    maxWidth: 420
    submitAction: () => dialog.save()

    function save() {
        if (!form.busy)
            form.submit(email.text, password.text)
    }

    onAboutToShow: {
        const user = AppContainer.auth.currentUser
        email.text = user && user.email ? user.email : ""
        password.text = ""
        form.clearError()
        email.focusInput()
    }

    ChangeEmailForm {
        id: form
        onSucceeded: {
            dialog.close()
            AppOverlay.showToast(dialog.parent, "Email address updated", ToastKind.Success)
        }
    }

    AppText {
        Layout.fillWidth: true
        text: "The new address starts out unconfirmed until you follow the link we send it."
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.textSecondary
        wrapMode: Text.Wrap
    }
    AppTextField {
        id: email
        objectName: "newEmail"
        Layout.fillWidth: true
        label: "New email address"
        inputMethodHints: Qt.ImhEmailCharactersOnly
        KeyNavigation.tab: password.input
    }
    AppTextField {
        id: password
        objectName: "emailPassword"
        Layout.fillWidth: true
        label: "Current password"
        echoMode: TextInput.Password
        revealable: true
    }
    AppText {
        text: "Confirms it is really you"
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.textSecondary
    }
    AppText {
        objectName: "emailError"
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
            label: "Change email"
            primary: true
            enabled: !form.busy
            onClicked: dialog.save()
        }
    ]
}

import QtQuick
import Ostrel

// Creating an account: e-mail, user name and the password twice, checked when the user submits.
// A failure is told as an error toast; success signs in and says so once.
Rectangle {
    id: screen
    objectName: "registerScreen"
    readonly property AuthNotifier auth: AppContainer.auth
    readonly property AppRouter router: AppContainer.router

    color: AppTheme.colors.bg

    function submit() {
        email.errorText = AuthValidation.email(email.text.trim())
        username.errorText = AuthValidation.username(username.text.trim())
        password.errorText = AuthValidation.newPassword(password.text)
        confirm.errorText = AuthValidation.confirmPassword(confirm.text, password.text)
        const invalid = email.errorText.length > 0 || username.errorText.length > 0
                      || password.errorText.length > 0 || confirm.errorText.length > 0
        if (invalid || auth.loading)
            return
        auth.submitRegister(email.text.trim(), password.text, username.text.trim())
    }

    Connections {
        target: screen.auth
        function onStateChanged() {
            if (screen.auth.hasError)
                AppOverlay.showToast(screen, screen.auth.errorMessage, ToastKind.Error)
        }
        function onSignedIn() {
            AppOverlay.showToast(screen, "Check your email to verify your account.", ToastKind.Success, 6000)
        }
    }

    AuthPage {
        anchors.fill: parent
        showLogo: true

        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Create your account"
            textStyle: AppTypography.headlineMedium
        }

        AppTextField {
            id: email
            objectName: "emailField"
            width: parent.width
            label: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onAccepted: username.focusInput()
            Component.onCompleted: focusInput()
        }

        AppTextField {
            id: username
            objectName: "usernameField"
            width: parent.width
            label: "Username"
            inputMethodHints: Qt.ImhNoAutoUppercase
            onAccepted: password.focusInput()
        }

        AppTextField {
            id: password
            objectName: "passwordField"
            width: parent.width
            label: "Password"
            revealable: true
            onAccepted: confirm.focusInput()
        }

        AppTextField {
            id: confirm
            objectName: "confirmField"
            width: parent.width
            label: "Confirm password"
            // One eye for both password fields.
            echoMode: password.revealed ? TextInput.Normal : TextInput.Password
            onAccepted: screen.submit()
        }

        AppButton {
            objectName: "submitButton"
            width: parent.width
            height: 36
            text: "Create account"
            busy: screen.auth.loading
            onClicked: screen.submit()
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            AppText {
                text: "Already have an account? "
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
                lineHeight: 1
            }
            AuthLink {
                text: "Sign in"
                onActivated: screen.router.go("/auth/login")
            }
        }
    }
}

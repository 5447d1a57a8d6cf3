import QtQuick
import Ostrel

// Signing in: e-mail and password, checked when the user submits. A failure is told as an error
// toast and the form keeps what was typed; success moves the router on by itself.
Rectangle {
    id: screen
    objectName: "loginScreen"
    readonly property AuthNotifier auth: AppContainer.auth
    readonly property AppRouter router: AppContainer.router

    color: AppTheme.colors.bg

    function submit() {
        email.errorText = AuthValidation.email(email.text.trim())
        password.errorText = AuthValidation.loginPassword(password.text)
        if (email.errorText.length > 0 || password.errorText.length > 0 || auth.loading)
            return
        auth.submitLogin(email.text.trim(), password.text)
    }

    Connections {
        target: screen.auth
        function onStateChanged() {
            if (screen.auth.hasError)
                AppOverlay.showToast(screen, screen.auth.errorMessage, ToastKind.Error)
        }
    }

    AuthPage {
        anchors.fill: parent
        showLogo: true

        Column {
            width: parent.width
            spacing: 4
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Welcome back"
                textStyle: AppTypography.headlineMedium
            }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Sign in to continue to Ostrel"
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textMuted
            }
        }

        AppTextField {
            id: email
            objectName: "emailField"
            width: parent.width
            label: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onAccepted: password.focusInput()
            Component.onCompleted: focusInput()
        }

        AppTextField {
            id: password
            objectName: "passwordField"
            width: parent.width
            label: "Password"
            revealable: true
            onAccepted: screen.submit()
        }

        Item {
            width: parent.width
            height: forgot.height
            AuthLink {
                id: forgot
                anchors.right: parent.right
                text: "Forgot password?"
                onActivated: screen.router.go("/auth/forgot-password")
            }
        }

        AppButton {
            objectName: "submitButton"
            width: parent.width
            height: 36
            text: "Sign in"
            busy: screen.auth.loading
            onClicked: screen.submit()
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            AppText {
                text: "Don't have an account? "
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
                lineHeight: 1
            }
            AuthLink {
                text: "Sign up"
                onActivated: screen.router.go("/auth/register")
            }
        }
    }
}

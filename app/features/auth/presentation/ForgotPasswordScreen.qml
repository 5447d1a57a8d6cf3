import QtQuick
import Ostrel

// Asking for a password reset link: a form, then a confirmation naming the address it went to.
Rectangle {
    id: screen
    objectName: "forgotPasswordScreen"
    readonly property AppRouter router: AppContainer.router

    color: AppTheme.colors.bg

    PasswordResetRequest {
        id: request
    }

    AuthPage {
        anchors.fill: parent
        visible: !request.sent

        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Reset Password"
            textStyle: AppTypography.headlineMedium
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Enter your email and we'll send you a reset link."
            textStyle: AppTypography.bodyMedium
            color: AppTheme.colors.textSecondary
        }

        AppTextField {
            id: email
            objectName: "emailField"
            width: parent.width
            label: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            errorText: request.emailError
            onAccepted: request.submit(text)
            Component.onCompleted: focusInput()
        }

        AppText {
            objectName: "errorText"
            visible: request.errorText.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: request.errorText
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.danger
        }

        AppButton {
            objectName: "submitButton"
            width: parent.width
            height: 36
            text: "Send Reset Link"
            busy: request.sending
            onClicked: request.submit(email.text)
        }

        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "text"
            text: "Back to Login"
            onClicked: screen.router.go("/auth/login")
        }
    }

    AuthPage {
        objectName: "confirmation"
        anchors.fill: parent
        visible: request.sent

        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "mark_email_read"
            size: 64
            color: AppTheme.colors.accent
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Check your email"
            textStyle: AppTypography.headlineMedium
        }
        AppText {
            objectName: "sentTo"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "We sent a password reset link to " + request.sentTo
            textStyle: AppTypography.bodyMedium
            color: AppTheme.colors.textSecondary
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "text"
            text: "Back to Login"
            onClicked: screen.router.go("/auth/login")
        }
    }
}

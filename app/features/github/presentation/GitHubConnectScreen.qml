import QtQuick
import QtQuick.Layouts
import Ostrel

// Links the user's GitHub account to the backend: through the backend's sign-in page, or with a
// pasted personal access token that goes to the backend and nowhere else. The dialog loads the
// status each time it opens and forgets its state when it closes.
AppDialog {
    id: dialog
    property bool loading: true
    property bool busy: false
    property bool connected: false
    property bool oauthAvailable: false
    property string username
    property string error

    title: "GitHub"
    iconName: "code"
    maxWidth: 560
    scrollable: true

    onAboutToShow: {
        dialog.error = ""
        tokenField.text = ""
        dialog.loadStatus()
    }
    onClosed: tokenField.text = ""

    function loadStatus() {
        dialog.loading = true
        GithubModule.loadStatus().then(result => {
            if (result.ok) {
                dialog.connected = result.value.connected
                dialog.oauthAvailable = result.value.oauthAvailable
                dialog.username = result.value.username || ""
            } else {
                dialog.error = "Could not reach the server."
            }
            dialog.loading = false
            dialog._focusFirst()
        })
    }
    function _focusFirst() {
        if (dialog.loading)
            return
        if (dialog.connected)
            disconnectButton.forceActiveFocus()
        else if (dialog.oauthAvailable)
            oauthButton.forceActiveFocus()
        else
            tokenField.focusInput()
    }
    function connectToken() {
        const token = GithubText.sanitizeToken(tokenField.text.trim())
        if (token.length === 0 || dialog.busy)
            return
        dialog.busy = true
        dialog.error = ""
        GithubModule.connectToken(token).then(result => {
            if (result.ok) {
                tokenField.text = ""
                dialog.loadStatus()
            } else {
                dialog.error = GithubModule.connectErrorText(result.error)
            }
            dialog.busy = false
        })
    }
    function continueWithGithub() {
        dialog.busy = true
        GithubModule.openSignIn().then(result => {
            if (!result.ok)
                dialog.error = "Could not start GitHub sign-in."
            dialog.busy = false
        })
    }
    function disconnect() {
        dialog.busy = true
        GithubModule.disconnect().then(result => {
            if (result.ok)
                dialog.loadStatus()
            else
                dialog.error = "Could not disconnect."
            dialog.busy = false
        })
    }

    AppSpinner {
        visible: dialog.loading
        Layout.alignment: Qt.AlignHCenter
        size: 24
    }

    // Connected
    RowLayout {
        visible: !dialog.loading && dialog.connected
        Layout.fillWidth: true
        spacing: 12
        MaterialIcon { name: "check_circle"; size: 28; color: AppTheme.colors.statusOnline }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                objectName: "connectedAs"
                text: "Connected as " + (dialog.username.length > 0 ? dialog.username : "your account")
                textStyle: AppTypography.titleSmall
                wrapMode: Text.Wrap
            }
            ForgeLabel {
                Layout.fillWidth: true
                text: "Ostrel can list your repositories and set up development servers."
                size: 12
                color: AppTheme.colors.textSecondary
            }
        }
        AppButton {
            id: disconnectButton
            kind: "outlined"
            text: "Disconnect"
            enabled: !dialog.busy
            onClicked: dialog.disconnect()
        }
    }

    // Not connected
    ColumnLayout {
        visible: !dialog.loading && !dialog.connected
        Layout.fillWidth: true
        spacing: 10

        AppText {
            Layout.fillWidth: true
            text: "Connect your GitHub account"
            textStyle: AppTypography.titleSmall
        }
        ForgeLabel {
            Layout.fillWidth: true
            text: "Lets Ostrel show your repositories, create development servers, and post commits and pull requests into channels."
            size: 12
            color: AppTheme.colors.textSecondary
        }
        AppButton {
            id: oauthButton
            objectName: "continueWithGithub"
            visible: dialog.oauthAvailable
            Layout.fillWidth: true
            kind: "filled"
            iconName: "open_in_new"
            text: "Continue with GitHub"
            enabled: !dialog.busy
            onClicked: dialog.continueWithGithub()
        }
        RowLayout {
            visible: dialog.oauthAvailable
            Layout.fillWidth: true
            spacing: 8
            Accessible.ignored: true
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.border }
            ForgeLabel { text: "or"; size: 11; color: AppTheme.colors.textMuted }
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.border }
        }
        AppText {
            Layout.fillWidth: true
            text: "Use a personal access token"
            textStyle: AppTypography.labelLarge
        }
        ForgeLabel {
            Layout.fillWidth: true
            text: "Create a token on GitHub with the \"repo\" scope, then paste it here. It is stored encrypted and only used for your own repositories."
            size: 12
            color: AppTheme.colors.textSecondary
        }
        ForgeLinkButton {
            objectName: "createToken"
            text: "Create a token on GitHub"
            iconName: "open_in_new"
            size: 12
            onClicked: GithubModule.openTokenPage()
        }
        AppTextField {
            id: tokenField
            objectName: "tokenField"
            Layout.fillWidth: true
            width: parent.width
            label: "Personal access token"
            placeholderText: "ghp_..."
            echoMode: TextInput.Password
            input.passwordCharacter: "•"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData | Qt.ImhHiddenText
            enabled: !dialog.busy
            onTextChanged: {
                const clean = GithubText.sanitizeToken(tokenField.text)
                if (clean !== tokenField.text)
                    tokenField.text = clean
            }
            onAccepted: dialog.connectToken()
        }
        ForgeLabel {
            objectName: "connectError"
            Layout.fillWidth: true
            visible: dialog.error.length > 0
            text: dialog.error
            size: 12
            color: AppTheme.colors.danger
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        AppButton {
            objectName: "connectButton"
            Layout.fillWidth: true
            kind: "filled"
            text: "Connect"
            busy: dialog.busy
            onClicked: dialog.connectToken()
        }
    }
}

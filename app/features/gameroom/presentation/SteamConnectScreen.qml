import QtQuick
import QtQuick.Layouts
import Ostrel

// Links a Steam account: Steam's own sign-in in the browser while this dialog keeps checking, or a
// pasted profile link. Linked, it shows the account and offers to unlink it.
AppDialog {
    id: dialog
    // A state to show instead of asking the backend (previews).
    property var previewState: undefined
    property SteamLinkFlow flow: null
    readonly property bool ready: flow !== null

    objectName: "steamConnectDialog"
    title: "Steam"
    iconName: "sports_esports"
    maxWidth: 560
    scrollable: true

    Component {
        id: flowMaker
        SteamLinkFlow {}
    }
    Connections {
        target: dialog.flow
        function onSignInLinkCopied() { AppOverlay.showToast(dialog, "Sign-in link copied", ToastKind.Success) }
    }
    onAboutToShow: {
        if (flow)
            flow.destroy()
        flow = flowMaker.createObject(dialog) as SteamLinkFlow
        profileField.text = ""
        if (previewState !== undefined)
            flow.preview(previewState)
        else
            flow.start()
    }
    onOpened: {
        if (profileField.visible)
            profileField.focusInput()
        else if (unlinkButton.visible)
            unlinkButton.forceActiveFocus(Qt.PopupFocusReason)
    }
    // Closing stops the checks; nothing is kept for the next opening.
    onClosed: {
        if (flow) {
            flow.stop()
            flow.destroy()
            flow = null
        }
    }

    AppSpinner {
        Layout.alignment: Qt.AlignHCenter
        visible: !dialog.ready || dialog.flow.loading
        size: 24
    }

    // Linked
    ColumnLayout {
        objectName: "connectedView"
        Layout.fillWidth: true
        visible: dialog.ready && !dialog.flow.loading && dialog.flow.connected
        spacing: 10
        RowLayout {
            spacing: 12
            UserAvatar {
                size: 40
                userId: dialog.ready && dialog.flow.steamId64 !== "" ? dialog.flow.steamId64 : "steam"
                displayName: dialog.ready && dialog.flow.personaName !== "" ? dialog.flow.personaName : "Steam"
                avatarUrl: dialog.ready ? dialog.flow.avatarUrl : ""
            }
            AppText {
                objectName: "linkedAs"
                Layout.fillWidth: true
                text: dialog.ready ? dialog.flow.linkedAs : ""
                textStyle: AppTypography.titleSmall
                wrapMode: Text.Wrap
            }
        }
        AppText {
            Layout.fillWidth: true
            text: "Game rooms can show your CS2 stats and match activity."
            color: AppTheme.colors.textSecondary
            wrapMode: Text.Wrap
        }
        AppButton {
            visible: dialog.ready && dialog.flow.profileUrl !== ""
            kind: "text"
            iconName: "open_in_new"
            text: "View Steam profile"
            onClicked: dialog.flow.openProfile()
        }
        AppText {
            Layout.fillWidth: true
            visible: dialog.ready && dialog.flow.error !== ""
            text: dialog.ready ? dialog.flow.error : ""
            color: AppTheme.colors.danger
            wrapMode: Text.Wrap
        }
        AppButton {
            id: unlinkButton
            objectName: "unlinkButton"
            kind: "outlined"
            text: "Unlink"
            enabled: dialog.ready && !dialog.flow.busy
            onClicked: dialog.flow.unlink()
        }
    }

    // Not linked
    ColumnLayout {
        objectName: "notConnectedView"
        Layout.fillWidth: true
        visible: dialog.ready && !dialog.flow.loading && !dialog.flow.connected
        spacing: 10
        AppText {
            text: "Link your Steam account"
            textStyle: AppTypography.titleMedium
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppText {
            Layout.fillWidth: true
            text: "Lets game rooms show who you are on Steam, your CS2 stats, and — if you opt in later — your live matches."
            color: AppTheme.colors.textSecondary
            wrapMode: Text.Wrap
        }
        AppButton {
            id: signInButton
            objectName: "signInButton"
            Layout.fillWidth: true
            kind: "filled"
            iconName: "open_in_new"
            text: dialog.ready && dialog.flow.waiting ? "Waiting for Steam sign-in…" : "Sign in through Steam"
            enabled: dialog.ready && !dialog.flow.busy && !dialog.flow.waiting
            onClicked: dialog.flow.signIn()
        }
        AppText {
            Layout.fillWidth: true
            visible: dialog.ready && dialog.flow.waiting && !dialog.flow.browserFailed
            text: "Finish signing in from the browser tab that just opened. This dialog updates by itself."
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textMuted
            wrapMode: Text.Wrap
        }
        AppText {
            Layout.fillWidth: true
            visible: dialog.ready && dialog.flow.browserFailed
            text: "Your browser didn't open. Copy the link and open it yourself; this dialog keeps watching for the sign-in."
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "copySignInLink"
            visible: dialog.ready && dialog.flow.browserFailed
            kind: "outlined"
            iconName: "content_copy"
            text: "Copy sign-in link"
            onClicked: dialog.flow.copySignInLink()
        }
        AppText {
            Layout.fillWidth: true
            visible: dialog.ready && dialog.flow.pollError !== ""
            text: dialog.ready ? dialog.flow.pollError : ""
            color: AppTheme.colors.warning
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "timedOutText"
            Layout.fillWidth: true
            visible: dialog.ready && dialog.flow.timedOut
            text: "We didn't see Steam finish the sign-in. If you completed it, retry; otherwise paste your profile link below instead."
            color: AppTheme.colors.warning
            wrapMode: Text.Wrap
        }
        RowLayout {
            visible: dialog.ready && dialog.flow.timedOut
            spacing: 8
            AppButton { objectName: "retryButton"; kind: "text"; text: "Retry"; onClicked: dialog.flow.retry() }
            AppButton {
                kind: "text"
                text: "Paste your profile link instead"
                onClicked: profileField.focusInput()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.border }
            AppText { text: "or"; textStyle: AppTypography.bodySmall; color: AppTheme.colors.textMuted }
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.border }
        }
        AppText {
            text: "Paste your profile link"
            textStyle: AppTypography.titleSmall
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppText {
            Layout.fillWidth: true
            text: "Your " + GameRoomModule.steamCommunityDomain + " profile link or 17-digit SteamID64. Public profiles show stats; private ones link but stay hidden."
            color: AppTheme.colors.textSecondary
            wrapMode: Text.Wrap
        }
        AppTextField {
            id: profileField
            objectName: "profileField"
            Layout.fillWidth: true
            label: "Steam profile link or SteamID64"
            placeholderText: "https://" + GameRoomModule.steamCommunityDomain + "/id/yourname"
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
            onAccepted: dialog.linkProfile()
        }
        AppText {
            objectName: "linkError"
            Layout.fillWidth: true
            visible: dialog.ready && dialog.flow.error !== ""
            text: dialog.ready ? dialog.flow.error : ""
            color: AppTheme.colors.danger
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "linkAccountButton"
            Layout.fillWidth: true
            kind: "filled"
            text: "Link account"
            busy: dialog.ready && dialog.flow.busy
            onClicked: dialog.linkProfile()
        }
    }

    function linkProfile() {
        if (!dialog.flow || dialog.flow.busy)
            return
        if (dialog.flow.linkProfile(profileField.text) && profileField.text.trim() !== "")
            profileField.text = ""
    }
}

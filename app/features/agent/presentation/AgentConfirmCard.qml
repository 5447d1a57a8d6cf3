pragma ComponentBehavior: Bound

import QtQuick
import Ostrel

// The commit and its checks: the branch, the files, each check with its result and time, and for
// the requester the buttons that open the pull request, ask for rework or cancel.
AgentCardShell {
    id: confirm
    property var card
    readonly property var info: confirm.card.info
    readonly property bool busy: confirm.card.inFlight.length > 0
    readonly property color tint: AppTheme.colors[confirm.info.accentRole]

    width: Math.min(implicitWidth, confirm.card.width)
    accent: confirm.tint
    Accessible.role: Accessible.Grouping
    Accessible.name: confirm.info.header + ". " + confirm.info.headline

    Row {
        width: parent.width
        spacing: 6
        MaterialIcon { name: "commit"; size: 16; color: confirm.tint; anchors.verticalCenter: parent.verticalCenter }
        ForgeLabel {
            width: parent.width - 22
            text: confirm.info.header
            mono: true
            size: 13
            weight: Font.DemiBold
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }
    Repeater {
        model: confirm.info.files
        delegate: ForgeLabel {
            required property string modelData
            width: confirm.width - 26
            text: modelData
            mono: true
            size: 11.5
            color: AppTheme.colors.textSecondary
            wrapMode: Text.NoWrap
            elide: Text.ElideMiddle
        }
    }
    ForgeLabel {
        visible: confirm.info.moreText.length > 0
        text: confirm.info.moreText
        size: 11
        color: AppTheme.colors.textMuted
    }
    Row {
        spacing: 6
        AppSpinner {
            visible: confirm.info.checksPending
            size: 14
            color: AppTheme.colors.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        MaterialIcon {
            visible: !confirm.info.checksPending
            name: confirm.info.checksIcon
            size: 16
            color: confirm.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        ForgeLabel {
            text: confirm.info.headline
            size: 12
            weight: Font.DemiBold
            color: confirm.tint
            wrapMode: Text.NoWrap
        }
    }
    Repeater {
        model: confirm.info.checks
        delegate: Item {
            id: checkRow
            required property var modelData
            readonly property bool linked: checkRow.modelData.url.length > 0
            width: confirm.width - 26
            height: 20
            activeFocusOnTab: checkRow.linked
            Accessible.role: checkRow.linked ? Accessible.Link : Accessible.StaticText
            Accessible.name: checkRow.modelData.text
            Accessible.onPressAction: checkRow.open()
            Keys.onReturnPressed: checkRow.open()
            Keys.onSpacePressed: checkRow.open()
            function open() {
                if (checkRow.linked)
                    GithubText.openWebLink(checkRow.modelData.url)
            }
            FocusHalo { shown: checkRow.activeFocus; radius: 4 }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                MaterialIcon {
                    name: checkRow.modelData.icon
                    size: 14
                    color: AppTheme.colors[checkRow.modelData.colorRole]
                    anchors.verticalCenter: parent.verticalCenter
                }
                ForgeLabel {
                    width: checkRow.width - 24
                    text: checkRow.modelData.text
                    size: 11.5
                    color: AppTheme.colors.textSecondary
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
            }
            TapHandler { enabled: checkRow.linked; onTapped: checkRow.open() }
            HoverHandler { cursorShape: checkRow.linked ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
    }
    ForgeLinkButton {
        visible: confirm.info.compareUrl.length > 0
        text: "View the diff on GitHub"
        onClicked: GithubText.openWebLink(confirm.info.compareUrl)
    }
    Row {
        visible: confirm.card.canAct && confirm.info.actionable
        spacing: 8
        AgentActionButton {
            objectName: "openPr"
            text: confirm.info.openLabel
            tint: AppTheme.colors[confirm.info.openColorRole]
            busy: confirm.card.inFlight === "open_pr"
            cardBusy: confirm.busy || !confirm.info.canOpenPr
            onClicked: confirm.card.act("open_pr", "")
        }
        AgentActionButton {
            objectName: "rework"
            text: "Rework…"
            tint: AppTheme.colors.accent
            busy: confirm.card.inFlight === "revise_after_checks"
            cardBusy: confirm.busy
            onClicked: confirm.revise("revise_after_checks", "What should the agent rework before this becomes a PR?")
        }
        AgentActionButton {
            objectName: "cancelSession"
            text: "Cancel"
            tint: AppTheme.colors.danger
            busy: confirm.card.inFlight === "cancel"
            cardBusy: confirm.busy
            onClicked: confirm.card.act("cancel", "")
        }
    }
    AgentReviseDialog {
        id: reviseDialog
        property string action
        onSent: (text) => confirm.card.actRevised(reviseDialog.action, text)
    }
    function revise(action, prompt) {
        reviseDialog.action = action
        reviseDialog.prompt = prompt
        reviseDialog.open()
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import Ostrel

// The agent's plan: title, summary, numbered steps with their files, and for the requester in
// review the approve, revise and deny buttons.
AgentCardShell {
    id: plan
    property var card
    readonly property var info: plan.card.info
    readonly property bool busy: plan.card.inFlight.length > 0

    width: Math.min(implicitWidth, plan.card.width)
    accent: AppTheme.colors.info
    Accessible.role: Accessible.Grouping
    Accessible.name: plan.info.header

    Row {
        spacing: 6
        width: parent.width
        MaterialIcon { name: "assignment"; size: 16; color: plan.accent; anchors.verticalCenter: parent.verticalCenter }
        ForgeLabel {
            width: parent.width - 22
            text: plan.info.header
            size: 13
            weight: Font.DemiBold
        }
    }
    ForgeLabel {
        width: parent.width
        visible: plan.info.summary.length > 0
        text: plan.info.summary
        size: 12
        color: AppTheme.colors.textSecondary
    }
    Repeater {
        model: plan.info.steps
        delegate: Text {
            required property var modelData
            width: plan.width - 26
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            font.family: AppTypography.fontFamily
            font.pixelSize: 12
            color: AppTheme.colors.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.number + modelData.description + (modelData.paths.length > 0 ? "  " + modelData.paths : "")
            text: "<font color='" + AppTheme.colors.textMuted + "'>" + GithubText.escapeHtml(modelData.number) + "</font>"
                + GithubText.escapeHtml(modelData.description)
                + (modelData.paths.length > 0 ? "&nbsp;&nbsp;<font face='monospace' size='2' color='" + AppTheme.colors.textMuted
                   + "'>" + GithubText.escapeHtml(modelData.paths) + "</font>" : "")
        }
    }
    ForgeLabel {
        visible: plan.info.stateLine.length > 0
        text: plan.info.stateLine
        size: 11
        font.italic: true
        color: AppTheme.colors.textMuted
    }
    Row {
        visible: plan.card.canAct && plan.info.actionable
        spacing: 8
        AgentActionButton {
            objectName: "approvePlan"
            text: "Approve"
            tint: AppTheme.colors.success
            busy: plan.card.inFlight === "approve_plan"
            cardBusy: plan.busy
            onClicked: plan.card.act("approve_plan", "")
        }
        AgentActionButton {
            objectName: "revisePlan"
            text: "Revise…"
            tint: AppTheme.colors.accent
            busy: plan.card.inFlight === "revise_plan"
            cardBusy: plan.busy
            onClicked: plan.revise("revise_plan", "Describe what the plan should do differently.")
        }
        AgentActionButton {
            objectName: "denyPlan"
            text: "Deny"
            tint: AppTheme.colors.danger
            busy: plan.card.inFlight === "deny_plan"
            cardBusy: plan.busy
            onClicked: plan.card.act("deny_plan", "")
        }
    }
    AgentReviseDialog {
        id: reviseDialog
        property string action
        onSent: (text) => plan.card.actRevised(reviseDialog.action, text)
    }
    function revise(action, prompt) {
        reviseDialog.action = action
        reviseDialog.prompt = prompt
        reviseDialog.open()
    }
}

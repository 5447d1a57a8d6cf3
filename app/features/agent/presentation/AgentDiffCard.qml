pragma ComponentBehavior: Bound

import QtQuick
import Ostrel

// One file the agent proposes to change: the header with path, counts and status; unless resolved,
// the reason, the patch (24 lines until opened) and the requester's buttons.
AgentCardShell {
    id: diff
    property var card
    readonly property var info: diff.card.info
    readonly property bool busy: diff.card.inFlight.length > 0
    readonly property var lines: diff.info.lines
    readonly property var toggle: AgentModule.diffToggle(diff.lines.length, diff.info.truncated, diff.card.expanded)
    readonly property color tint: AppTheme.colors[diff.info.accentRole]

    width: Math.min(implicitWidth, diff.card.width)
    accent: diff.tint
    Accessible.role: Accessible.Grouping
    Accessible.name: diff.info.path + ", " + diff.info.status

    Row {
        width: parent.width
        spacing: 6
        MaterialIcon { name: diff.info.icon; size: 16; color: diff.tint; anchors.verticalCenter: parent.verticalCenter }
        ForgeLabel {
            width: Math.min(implicitWidth, parent.width - counts.width - chip.width - 40)
            anchors.verticalCenter: parent.verticalCenter
            text: diff.info.path
            mono: true
            size: 12.5
            weight: Font.DemiBold
            wrapMode: Text.NoWrap
            elide: Text.ElideMiddle
        }
        Row {
            id: counts
            spacing: 4
            anchors.verticalCenter: parent.verticalCenter
            ForgeLabel { text: diff.info.additions; size: 11.5; color: AppTheme.colors.success; wrapMode: Text.NoWrap }
            ForgeLabel { text: diff.info.deletions; size: 11.5; color: AppTheme.colors.danger; wrapMode: Text.NoWrap }
            ForgeLabel {
                visible: diff.info.revisionText.length > 0
                text: diff.info.revisionText
                size: 11.5
                color: AppTheme.colors.textMuted
                wrapMode: Text.NoWrap
            }
        }
        Rectangle {
            id: chip
            anchors.verticalCenter: parent.verticalCenter
            width: chipText.implicitWidth + 12
            height: 18
            radius: 9
            color: Qt.rgba(diff.tint.r, diff.tint.g, diff.tint.b, 0.14)
            ForgeLabel {
                id: chipText
                anchors.centerIn: parent
                text: diff.info.status
                size: 10.5
                weight: Font.DemiBold
                color: diff.tint
                wrapMode: Text.NoWrap
            }
        }
    }

    ForgeLabel {
        width: parent.width
        visible: !diff.info.resolved && diff.info.reason.length > 0
        text: diff.info.reason
        size: 11.5
        color: AppTheme.colors.textSecondary
    }
    ForgeLabel {
        width: parent.width
        visible: !diff.info.resolved && diff.info.revising.length > 0
        text: diff.info.revising
        size: 11.5
        font.italic: true
        color: AppTheme.colors.warning
    }
    Rectangle {
        visible: !diff.info.resolved && diff.lines.length > 0
        width: parent.width
        height: patchColumn.height + 12
        radius: 6
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        clip: true

        Flickable {
            id: patchFlick
            anchors { fill: parent; margins: 6 }
            contentWidth: Math.max(width, patchColumn.width)
            contentHeight: patchColumn.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: patchColumn
                Repeater {
                    model: diff.card.expanded ? diff.lines : diff.lines.slice(0, 24)
                    delegate: Rectangle {
                        id: patchLine
                        required property var modelData
                        readonly property string lineKind: patchLine.modelData.kind
                        width: Math.max(patchFlick.width, lineText.implicitWidth + 8)
                        height: lineText.implicitHeight
                        color: patchLine.lineKind === "addition" ? Qt.rgba(AppTheme.colors.success.r, AppTheme.colors.success.g, AppTheme.colors.success.b, 0.08)
                             : patchLine.lineKind === "deletion" ? Qt.rgba(AppTheme.colors.danger.r, AppTheme.colors.danger.g, AppTheme.colors.danger.b, 0.08)
                             : "transparent"
                        Text {
                            id: lineText
                            x: 4
                            text: patchLine.modelData.text
                            textFormat: Text.PlainText
                            font.family: "monospace"
                            font.pixelSize: Math.round(11.5)
                            lineHeight: 1.35
                            color: patchLine.lineKind === "addition" ? AppTheme.colors.success
                                 : patchLine.lineKind === "deletion" ? AppTheme.colors.danger
                                 : patchLine.lineKind === "hunk" ? AppTheme.colors.info
                                 : patchLine.lineKind === "meta" ? AppTheme.colors.textMuted
                                 : AppTheme.colors.textSecondary
                        }
                    }
                }
            }
        }
    }
    ForgeLinkButton {
        objectName: "diffToggle"
        visible: !diff.info.resolved && diff.toggle.visible
        enabled: diff.toggle.clickable
        text: diff.toggle.text
        color: AppTheme.colors[diff.toggle.colorRole]
        onClicked: diff.card.expanded = !diff.card.expanded
    }
    ForgeLabel {
        width: parent.width
        visible: !diff.info.resolved && diff.info.awaitingStaging
        text: "Review opens when the agent finishes staging all files."
        size: 11.5
        font.italic: true
        color: AppTheme.colors.textMuted
    }
    Row {
        visible: !diff.info.resolved && diff.card.canAct && diff.info.actionable
        spacing: 8
        AgentActionButton {
            objectName: "approveFile"
            text: "Approve"
            tint: AppTheme.colors.success
            busy: diff.card.inFlight === "approve_file"
            cardBusy: diff.busy
            onClicked: diff.card.act("approve_file", "")
        }
        AgentActionButton {
            objectName: "reviseFile"
            text: "Revise…"
            tint: AppTheme.colors.accent
            busy: diff.card.inFlight === "revise_file"
            cardBusy: diff.busy
            onClicked: diff.revise("revise_file", "What should be different about " + diff.info.path + "?")
        }
        AgentActionButton {
            objectName: "denyFile"
            text: "Deny"
            tint: AppTheme.colors.danger
            busy: diff.card.inFlight === "deny_file"
            cardBusy: diff.busy
            onClicked: diff.card.act("deny_file", "")
        }
    }
    AgentReviseDialog {
        id: reviseDialog
        property string action
        onSent: (text) => diff.card.actRevised(reviseDialog.action, text)
    }
    function revise(action, prompt) {
        reviseDialog.action = action
        reviseDialog.prompt = prompt
        reviseDialog.open()
    }
}

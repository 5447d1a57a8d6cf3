pragma ComponentBehavior: Bound

import QtQuick
import Ostrel

// Where the agent stands: a spinner while it works, else an icon; the stage, the first log lines
// and any error.
AgentCardShell {
    id: status
    property var card
    readonly property var info: status.card.info

    width: Math.min(implicitWidth, status.card.width)
    accent: AppTheme.colors[status.info.accentRole]
    Accessible.role: Accessible.StaticText
    Accessible.name: status.info.headline + (status.info.error.length > 0 ? ". " + status.info.error : "")

    Row {
        spacing: 8
        width: parent.width
        AppSpinner {
            visible: status.info.working
            size: 14
            color: AppTheme.colors.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        MaterialIcon {
            visible: !status.info.working
            name: status.info.icon
            size: 16
            color: status.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        ForgeLabel {
            width: parent.width - 24
            text: status.info.headline
            size: 13
            weight: Font.DemiBold
        }
    }
    Repeater {
        model: status.info.log
        delegate: ForgeLabel {
            required property string modelData
            width: status.width - 26
            text: modelData
            mono: true
            size: 11
            color: AppTheme.colors.textMuted
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }
    ForgeLabel {
        width: parent.width
        visible: status.info.error.length > 0
        text: status.info.error
        size: 12
        color: AppTheme.colors.danger
    }
}

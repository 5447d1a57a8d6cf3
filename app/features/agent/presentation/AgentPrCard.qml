import QtQuick
import Ostrel

// The pull request the agent opened, with a link to it.
AgentCardShell {
    id: pr
    property var card
    readonly property var info: pr.card.info

    width: Math.min(implicitWidth, pr.card.width)
    accent: AppTheme.colors.success
    Accessible.role: Accessible.Grouping
    Accessible.name: pr.info.header + (pr.info.draft ? ", draft" : "")

    Row {
        spacing: 6
        width: parent.width
        MaterialIcon { name: "merge_type"; size: 16; color: pr.accent; anchors.verticalCenter: parent.verticalCenter }
        ForgeLabel {
            id: header
            width: Math.min(implicitWidth, parent.width - 80)
            text: pr.info.header
            size: 13
            weight: Font.DemiBold
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            visible: pr.info.draft
            anchors.verticalCenter: parent.verticalCenter
            width: chip.implicitWidth + 12
            height: 18
            radius: 9
            color: Qt.rgba(AppTheme.colors.textMuted.r, AppTheme.colors.textMuted.g, AppTheme.colors.textMuted.b, 0.15)
            ForgeLabel {
                id: chip
                anchors.centerIn: parent
                text: "draft"
                size: 10.5
                weight: Font.DemiBold
                color: AppTheme.colors.textMuted
            }
        }
    }
    ForgeLinkButton {
        objectName: "viewPr"
        text: "View on GitHub"
        onClicked: GithubText.openWebLink(pr.info.url)
    }
}

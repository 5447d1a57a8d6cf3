import QtQuick
import Ostrel

// A Counter-Strike 2 match summary: live or finished state with the map, the score by side, the
// player's K / D / A, and one square per round in the winning side's colour.
Rectangle {
    id: card
    // The map MessageView.cs2Card gives.
    property var info: ({})
    readonly property color tint: AppTheme.colors[info.colorRole || "textMuted"]
    readonly property color ctColor: "#5B9BD5"
    readonly property color tColor: "#D9A24A"

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 20
    radius: 8
    color: AppTheme.colors.surface
    border.color: AppTheme.colors.border
    clip: true
    Accessible.role: Accessible.StaticText
    Accessible.name: (info.stateText || "") + " " + (info.mapLine || "") + ", CT " + info.scoreCt + ", T " + info.scoreT

    Rectangle {
        width: 3
        height: parent.height
        color: card.tint
    }

    Column {
        id: column
        x: 14
        y: 10
        width: parent.width - 28
        spacing: 8

        Row {
            spacing: 6
            width: parent.width
            Rectangle {
                visible: card.info.live === true
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: AppTheme.colors.statusOnline
            }
            AppText {
                text: card.info.stateText || ""
                textStyle: AppTypography.labelSmall
                color: card.tint
                lineHeight: 1
            }
            AppText {
                text: card.info.mapLine || ""
                textStyle: AppTypography.labelMedium
                lineHeight: 1
            }
            AppText {
                visible: text !== ""
                text: card.info.roundText || ""
                textStyle: AppTypography.labelMedium
                color: AppTheme.colors.textMuted
                lineHeight: 1
            }
        }

        Item {
            width: parent.width
            height: scores.height
            Row {
                id: scores
                spacing: 10
                Column {
                    AppText { text: card.info.scoreCt !== undefined ? card.info.scoreCt : ""; textStyle: AppTypography.headlineMedium; color: card.ctColor; anchors.horizontalCenter: parent.horizontalCenter }
                    AppText { text: card.info.ctLabel || "CT"; textStyle: AppTypography.labelSmall; anchors.horizontalCenter: parent.horizontalCenter }
                }
                AppText { text: ":"; textStyle: AppTypography.headlineMedium; color: AppTheme.colors.textMuted }
                Column {
                    AppText { text: card.info.scoreT !== undefined ? card.info.scoreT : ""; textStyle: AppTypography.headlineMedium; color: card.tColor; anchors.horizontalCenter: parent.horizontalCenter }
                    AppText { text: card.info.tLabel || "T"; textStyle: AppTypography.labelSmall; anchors.horizontalCenter: parent.horizontalCenter }
                }
            }
            Column {
                anchors.right: parent.right
                anchors.verticalCenter: scores.verticalCenter
                AppText { anchors.right: parent.right; text: card.info.kda || ""; textStyle: AppTypography.titleMedium }
                AppText { anchors.right: parent.right; text: card.info.kdaCaption || ""; textStyle: AppTypography.labelSmall }
            }
        }

        AppText {
            visible: text !== ""
            text: card.info.playerName || ""
            textStyle: AppTypography.bodySmall
        }

        Flow {
            visible: (card.info.roundWinsCt || []).length > 0
            width: parent.width
            spacing: 3
            Repeater {
                model: card.info.roundWinsCt || []
                Rectangle {
                    required property var modelData
                    width: 10
                    height: 10
                    radius: 2
                    color: modelData ? "#5B9BD5" : "#D9A24A"
                }
            }
        }
    }
}

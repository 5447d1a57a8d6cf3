import QtQuick
import Ostrel

// One FACEIT match: result bar, map and score, the player's numbers, and a link to the match.
Rectangle {
    id: row
    property var match: ({})
    signal openRequested(string url)
    readonly property color resultColor: AppTheme.colors[match.resultRole ?? "textMuted"]
    implicitHeight: Math.max(flow.implicitHeight, 44) + 16
    radius: 8
    color: AppTheme.colors.surfaceRaised
    border.color: AppTheme.colors.border
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: (match.map ?? "") + ", " + (match.result || "no result") + " " + (match.score ?? "")
                     + ", K/D/A " + (match.kda ?? "") + ", ADR " + (match.adr ?? "") + ", " + (match.time ?? "")
    FocusHalo { radius: 10; shown: row.activeFocus }
    Keys.onReturnPressed: if (row.match.url) row.openRequested(row.match.url)

    Rectangle { id: bar; x: 8; anchors.verticalCenter: parent.verticalCenter; width: 3; height: 44; radius: 1.5; color: row.resultColor }
    Flow {
        id: flow
        anchors { left: bar.right; leftMargin: 10; right: open.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
        spacing: 14
        Column {
            width: 96
            AppText { width: parent.width; text: row.match.map ?? "?"; font.weight: Font.Bold; color: AppTheme.colors.text; maximumLineCount: 1; elide: Text.ElideRight }
            AppText { text: row.match.score ?? "—"; font.weight: Font.Bold; color: row.resultColor; textStyle: AppTypography.bodySmall }
        }
        Num { label: "K / D / A"; value: row.match.kda ?? "—" }
        Num { label: "ADR"; value: row.match.adr ?? "—" }
        Num { label: "HS"; value: row.match.hs ?? "—" }
        Num { label: "K/D"; value: row.match.kd ?? "—" }
        GamePill { visible: (row.match.mode ?? "") !== ""; text: row.match.mode ?? "" }
        AppText { text: row.match.time ?? ""; textStyle: AppTypography.bodySmall; color: AppTheme.colors.textMuted }
    }
    IconButton {
        id: open
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        visible: (row.match.url ?? "") !== ""
        width: visible ? 24 : 0
        iconName: "open_in_new"
        tip: "Open on FACEIT"
        onClicked: row.openRequested(row.match.url)
    }
}

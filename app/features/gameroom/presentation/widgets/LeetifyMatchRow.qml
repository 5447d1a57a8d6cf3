import QtQuick
import Ostrel

// One match as Leetify saw it: result bar, map and score, rating, reaction and head accuracy.
Rectangle {
    id: row
    property var match: ({})
    readonly property color resultColor: AppTheme.colors[match.resultRole ?? "textMuted"]
    implicitHeight: Math.max(flow.implicitHeight, 44) + 16
    radius: 8
    color: AppTheme.colors.surfaceRaised
    border.color: AppTheme.colors.border
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: (match.map ?? "") + ", " + (match.result || "no result") + " " + (match.score ?? "")
                     + ", rating " + (match.rating ?? "") + ", " + (match.time ?? "")
    FocusHalo { radius: 10; shown: row.activeFocus }

    Rectangle { id: bar; x: 8; anchors.verticalCenter: parent.verticalCenter; width: 3; height: 44; radius: 1.5; color: row.resultColor }
    Flow {
        id: flow
        anchors { left: bar.right; leftMargin: 10; right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 14
        Column {
            width: 96
            AppText { width: parent.width; text: row.match.map ?? "?"; font.weight: Font.Bold; color: AppTheme.colors.text; maximumLineCount: 1; elide: Text.ElideRight }
            AppText { text: row.match.score ?? "—"; font.weight: Font.Bold; color: row.resultColor; textStyle: AppTypography.bodySmall }
        }
        Num { label: "RATING"; value: row.match.rating ?? "—" }
        Num { label: "REACTION"; value: row.match.reaction ?? "—" }
        Num { label: "HS ACC"; value: row.match.hsAcc ?? "—" }
        GamePill { visible: (row.match.source ?? "") !== ""; text: row.match.source ?? "" }
        AppText { text: row.match.time ?? ""; textStyle: AppTypography.bodySmall; color: AppTheme.colors.textMuted }
    }
}

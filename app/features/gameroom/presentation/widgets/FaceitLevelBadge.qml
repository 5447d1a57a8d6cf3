import QtQuick
import Ostrel

// The FACEIT level in a square of the level's colour, and the ELO beside it.
Row {
    id: root
    // A faceitBadge map.
    property var badge: ({})
    property bool large: false
    readonly property bool present: badge.present === true
    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: "FACEIT level " + (present ? badge.levelText : "unknown") + ", ELO " + (badge.eloText ?? "—")

    Rectangle {
        width: root.large ? 34 : 22
        height: width
        radius: root.large ? 6 : 4
        anchors.verticalCenter: parent.verticalCenter
        id: levelBox
        readonly property color level: root.present ? root.badge.color : AppTheme.colors.border
        color: root.present ? Qt.rgba(level.r, level.g, level.b, 0.18) : AppTheme.colors.surfaceHigh
        border.color: level
        border.width: root.large ? 2 : 1.5
        AppText {
            anchors.centerIn: parent
            text: root.badge.levelText ?? "–"
            font.pixelSize: root.large ? 16 : 11
            font.weight: Font.ExtraBold
            color: root.present ? levelBox.level : AppTheme.colors.textMuted
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        AppText {
            text: root.badge.eloText ?? "—"
            font.pixelSize: root.large ? 16 : 12
            font.weight: Font.Bold
            color: AppTheme.colors.text
        }
        GameCaption { text: root.badge.caption ?? "FACEIT ELO" }
    }
}

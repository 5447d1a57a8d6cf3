import QtQuick
import Ostrel

// The CS2 Premier rating as "18,543" with the last three digits smaller, in the rating band's colour.
Column {
    id: root
    // A premierBadge map.
    property var badge: ({})
    property bool large: false
    readonly property bool present: badge.present === true
    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: "Premier " + (present ? badge.text : "unknown")

    Row {
        AppText {
            anchors.baseline: rest.baseline
            text: root.present ? root.badge.thousands : "—"
            font.pixelSize: root.large ? 24 : 14
            font.weight: Font.ExtraBold
            color: root.present ? root.badge.color : AppTheme.colors.textMuted
        }
        AppText {
            id: rest
            visible: root.present
            text: root.present ? root.badge.rest : ""
            font.pixelSize: root.large ? 17 : 11
            font.weight: Font.ExtraBold
            color: root.present ? root.badge.color : AppTheme.colors.textMuted
        }
    }
    GameCaption { text: "PREMIER" }
}

import QtQuick
import Ostrel

// The Leetify rating with its sign, green at or above zero and red below.
Column {
    id: root
    // A leetifyChip map.
    property var chip: ({})
    property bool large: false
    Accessible.role: Accessible.StaticText
    Accessible.name: "Leetify rating " + (chip.text ?? "—")
    AppText {
        text: root.chip.text ?? "—"
        font.pixelSize: root.large ? 22 : 14
        font.weight: Font.ExtraBold
        color: AppTheme.colors[root.chip.role ?? "textMuted"]
    }
    GameCaption { text: "LEETIFY" }
}

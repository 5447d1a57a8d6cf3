import QtQuick
import Ostrel

// A bold number above its caption.
Column {
    id: num
    property string label
    property string value
    spacing: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value
    AppText {
        text: num.value
        textStyle: AppTypography.bodyMedium
        font.weight: Font.Bold
        color: AppTheme.colors.text
    }
    GameCaption { text: num.label }
}

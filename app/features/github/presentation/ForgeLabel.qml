import QtQuick
import Ostrel

// Text of the GitHub and agent screens at an exact size and weight, in the interface face or a
// monospace one.
Text {
    property real size: 12
    property int weight: Font.Normal
    property bool mono: false

    font.family: mono ? "monospace" : AppTypography.fontFamily
    font.pixelSize: size
    font.weight: weight
    color: AppTheme.colors.text
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    Accessible.ignored: !visible || text.length === 0
}

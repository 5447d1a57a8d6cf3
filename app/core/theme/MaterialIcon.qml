import QtQuick
import Ostrel

// An icon of the bundled Material Icons font, by its ligature name.
Text {
    property string name
    property real size: 16

    text: name
    color: AppTheme.colors.textSecondary
    font.family: AppTypography.iconFamily
    font.pixelSize: size
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}

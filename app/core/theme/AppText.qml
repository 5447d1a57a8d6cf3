import QtQuick
import Ostrel

// Text in one style of the type scale; `color` may still be overridden.
Text {
    property textStyle textStyle: AppTypography.bodyMedium

    font: textStyle.font
    color: textStyle.color
    lineHeight: textStyle.lineHeight
    lineHeightMode: Text.ProportionalHeight
    textFormat: Text.PlainText
}

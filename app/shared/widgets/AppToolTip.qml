import QtQuick
import QtQuick.Templates as T
import Ostrel

// The theme's tooltip: a high-surface box with a border, small body text, shown after 500 ms.
T.ToolTip {
    id: tip
    delay: 500
    padding: 0
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    implicitWidth: Math.min(contentItem.implicitWidth + leftPadding + rightPadding, 320)
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    y: -implicitHeight - 6

    contentItem: AppText {
        text: tip.text
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.text
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        color: AppTheme.colors.surfaceHigh
        border.color: AppTheme.colors.border
        radius: 4
    }
}

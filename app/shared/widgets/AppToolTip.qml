import QtQuick
import QtQuick.Templates as T
import Ostrel

// A tooltip in the theme's style, shown after the pointer has rested for half a second.
T.ToolTip {
    id: tip
    delay: 500
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    margins: 6
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height + 4 : 0
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: AppText {
        text: tip.text
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.text
    }
    background: Rectangle {
        color: AppTheme.colors.surfaceHigh
        border.color: AppTheme.colors.border
        radius: 4
    }
}

import QtQuick
import Ostrel

// One key name drawn as a small raised chip.
Rectangle {
    id: cap
    property string text

    implicitWidth: Math.max(label.implicitWidth + 10, 18)
    implicitHeight: 18
    radius: 4
    color: AppTheme.colors.surfaceHigh
    border.color: AppTheme.colors.border
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    AppText {
        id: label
        anchors.centerIn: parent
        text: cap.text
        textStyle: AppTypography.labelSmall
        color: AppTheme.colors.textSecondary
        lineHeight: 1
    }
}

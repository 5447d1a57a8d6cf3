import QtQuick
import Ostrel

// Keys of a shortcut, drawn as a small raised chip.
Rectangle {
    id: chip
    property string keys

    implicitWidth: label.implicitWidth + 14
    implicitHeight: 22
    radius: 5
    color: AppTheme.colors.surfaceHigh
    border.color: AppTheme.colors.border
    Accessible.role: Accessible.StaticText
    Accessible.name: keys

    AppText {
        id: label
        anchors.centerIn: parent
        text: chip.keys
        textStyle: AppTypography.labelSmall
        color: AppTheme.colors.textSecondary
    }
}

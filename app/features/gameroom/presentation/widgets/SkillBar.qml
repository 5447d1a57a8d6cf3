import QtQuick
import Ostrel

// A 0 to 100 skill: the label and the value, and a bar filled to the value.
Column {
    id: bar
    property string label
    property string value
    property real fraction: 0
    width: 160
    spacing: 4
    Accessible.role: Accessible.ProgressBar
    Accessible.name: label + ": " + value

    Item {
        width: parent.width
        height: name.implicitHeight
        AppText { id: name; text: bar.label; textStyle: AppTypography.bodySmall; color: AppTheme.colors.textSecondary }
        AppText {
            anchors.right: parent.right
            text: bar.value
            textStyle: AppTypography.bodySmall
            font.weight: Font.Bold
            color: AppTheme.colors.text
        }
    }
    Rectangle {
        width: parent.width
        height: 6
        radius: 3
        color: AppTheme.colors.surfaceHigh
        Rectangle {
            width: parent.width * bar.fraction
            height: parent.height
            radius: 3
            color: AppTheme.colors.accent
        }
    }
}

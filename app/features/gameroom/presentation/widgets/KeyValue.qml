import QtQuick
import Ostrel

// A label filling the row and its value at the right.
Item {
    id: pair
    property string label
    property string value
    implicitWidth: 220
    implicitHeight: Math.max(key.implicitHeight, shown.implicitHeight) + 4
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    AppText {
        id: key
        anchors { left: parent.left; right: shown.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        text: pair.label
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.textSecondary
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    AppText {
        id: shown
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        text: pair.value
        textStyle: AppTypography.bodySmall
        font.weight: Font.Bold
        color: AppTheme.colors.text
    }
}

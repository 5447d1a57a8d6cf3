import QtQuick
import Ostrel

// The strip above the composer while replying or editing: an icon, a label, the message on one line
// and a close button.
Rectangle {
    id: banner
    property string icon
    property string label
    property string strongText
    property string text
    signal closed()
    implicitHeight: 32
    color: AppTheme.colors.surfaceRaised
    Accessible.role: Accessible.StaticText
    Accessible.name: label + strongText + ": " + text

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 56
        spacing: 6
        MaterialIcon { name: banner.icon; size: 14; anchors.verticalCenter: parent.verticalCenter }
        AppText {
            id: labelText
            anchors.verticalCenter: parent.verticalCenter
            text: banner.label
            textStyle: AppTypography.bodySmall
            lineHeight: 1
        }
        AppText {
            id: strong
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: banner.strongText
            textStyle: AppTypography.labelMedium
            color: AppTheme.colors.text
            lineHeight: 1
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - labelText.width - strong.width - 40)
            text: banner.text
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textMuted
            elide: Text.ElideRight
            maximumLineCount: 1
            lineHeight: 1
        }
    }
    IconButton {
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        iconName: "close"
        tip: "Close"
        onClicked: banner.closed()
    }
}

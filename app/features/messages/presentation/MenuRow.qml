import QtQuick
import QtQuick.Templates as T
import Ostrel

// One 48-pixel row of a menu: an icon and the label, in the danger colour for destructive items.
T.MenuItem {
    id: item
    property bool danger: false
    implicitWidth: 212
    implicitHeight: 48
    leftPadding: 12
    rightPadding: 12
    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    contentItem: Row {
        spacing: 10
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: item.icon.name
            size: 16
            color: item.danger ? AppTheme.colors.danger : AppTheme.colors.textSecondary
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            textStyle: AppTypography.bodySmall
            color: item.danger ? AppTheme.colors.danger : AppTheme.colors.textSecondary
            lineHeight: 1
        }
    }
    background: Rectangle {
        radius: 4
        color: item.highlighted || item.hovered ? AppTheme.colors.hover : "transparent"
    }
}

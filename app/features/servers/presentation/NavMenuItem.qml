import QtQuick
import QtQuick.Templates as T
import Ostrel

// One entry of a NavMenu: an optional icon and a label, in the danger colour for destructive ones.
// `run` runs after the menu has closed.
T.MenuItem {
    id: item
    property string iconName
    property color iconColor: item.danger ? AppTheme.colors.danger : AppTheme.colors.textSecondary
    property bool danger: false
    property var run: null

    implicitWidth: 220
    implicitHeight: 30
    leftPadding: 10
    rightPadding: 10
    hoverEnabled: true
    onTriggered: {
        const owner = item.menu as NavMenu
        if (owner)
            owner.actAfterClose(item.run)
    }

    contentItem: Row {
        spacing: 10
        MaterialIcon {
            visible: item.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: item.iconName
            size: 16
            color: item.iconColor
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            textStyle: AppTypography.bodyMedium
            lineHeight: 1
            color: item.danger ? AppTheme.colors.danger : AppTheme.colors.text
        }
    }
    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        radius: 4
        color: item.highlighted || item.hovered ? AppTheme.colors.hover : "transparent"
    }
}

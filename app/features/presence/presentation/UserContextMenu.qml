import QtQuick
import QtQuick.Templates as T
import Ostrel

// The menu on a person: a header with their name, then the lines PersonRules decides for them. The
// arrow keys move between lines, Enter chooses, Escape closes; `chosen` tells which line was taken.
T.Menu {
    id: menu
    property string displayName
    property string username
    // Maps { key, label, icon, tone } from PersonRules.userMenuItems; "divider" lines separate groups.
    property var items: []
    signal chosen(string key)

    padding: 4
    // Never past the window's edges.
    margins: 8
    implicitWidth: 220
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    modal: false
    focus: true

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: false
        currentIndex: menu.currentIndex
        keyNavigationEnabled: true
    }
    background: Rectangle {
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 8
    }

    T.MenuItem {
        objectName: "userMenuHeader"
        enabled: false
        implicitWidth: 212
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        topPadding: 8
        bottomPadding: 6
        leftPadding: 12
        rightPadding: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: menu.displayName + (menu.username.length > 0 ? ", @" + menu.username : "")
        contentItem: Column {
            AppText {
                width: parent.width
                text: menu.displayName
                textStyle: AppTypography.titleSmall
                color: AppTheme.colors.text
                elide: Text.ElideRight
                lineHeight: 1
            }
            AppText {
                visible: menu.username.length > 0
                width: parent.width
                text: "@" + menu.username
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textMuted
                elide: Text.ElideRight
                lineHeight: 1
            }
        }
    }

    Instantiator {
        model: menu.items
        delegate: T.MenuItem {
            id: line
            required property var modelData
            readonly property bool divider: modelData.key === "divider"
            readonly property color tint: modelData.tone === "danger" ? AppTheme.colors.danger
                                        : modelData.tone === "warning" ? AppTheme.colors.warning
                                        : AppTheme.colors.textSecondary
            objectName: divider ? "userMenuDivider" : "userMenu-" + modelData.key
            text: modelData.label
            enabled: !divider
            implicitWidth: 212
            implicitHeight: divider ? 9 : 40
            leftPadding: 12
            rightPadding: 12
            Accessible.role: Accessible.MenuItem
            Accessible.name: text
            Accessible.ignored: divider
            onTriggered: menu.chosen(modelData.key)

            contentItem: Item {
                Rectangle {
                    visible: line.divider
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: AppTheme.colors.border
                }
                Row {
                    visible: !line.divider
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: line.modelData.icon
                        size: 16
                        color: line.tint
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.text
                        textStyle: AppTypography.bodySmall
                        color: line.tint
                        lineHeight: 1
                    }
                }
            }
            background: Rectangle {
                radius: 4
                color: !line.divider && (line.highlighted || line.hovered) ? AppTheme.colors.hover : "transparent"
                FocusHalo { radius: 6; shown: line.highlighted && line.visualFocus }
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ostrel

// A titled group of settings rows in a bordered box, with "Restore defaults" while a row's
// preference is changed.
ColumnLayout {
    id: group
    required property var groupDef
    required property int groupIndex
    required property SettingsScreenState screen
    signal actionRequested(string action)

    // Reading modifiedKeys makes the binding follow every change of the set.
    readonly property bool modified: screen.modifiedKeys.length >= 0 && screen.groupModified(groupIndex)

    objectName: "group:" + groupDef.title
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        AppText {
            Layout.fillWidth: true
            text: group.groupDef.title.toUpperCase()
            textStyle: AppTypography.labelSmall
            font.weight: Font.Bold
            font.letterSpacing: 0.6
            color: AppTheme.colors.textSecondary
            Accessible.role: Accessible.Heading
            Accessible.name: group.groupDef.title
        }
        QuietAction {
            objectName: "restoreDefaults"
            text: "Restore defaults"
            visible: group.modified
            onClicked: group.screen.restoreGroup(group.groupIndex)
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight + 2
        radius: 8
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        clip: true

        Column {
            id: rows
            x: 1
            y: 1
            width: parent.width - 2
            Repeater {
                model: group.groupDef.rows
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: rows.width
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: AppTheme.colors.border
                        visible: entry.index > 0
                    }
                    SettingRow {
                        width: parent.width
                        def: entry.modelData
                        screen: group.screen
                        onActionRequested: (action) => group.actionRequested(action)
                    }
                }
            }
        }
    }
}

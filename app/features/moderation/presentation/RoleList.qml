import QtQuick
import QtQuick.Templates as T
import Ostrel

// The roles of a server, one 32-pixel row each, with "New role" below. Up and Down walk the rows.
FocusScope {
    id: roleList
    // serverRole records, highest first.
    property var roles: []
    property string selectedId
    signal selected(string roleId)
    signal createRequested()

    // What each row draws and does; a row reads nothing of the list but this.
    readonly property var entries: roles.map((role, i) => ({
        role: role,
        isCurrent: () => role.id === roleList.selectedId,
        isEntry: () => role.id === roleList.selectedId || (i === 0 && roleList.selectedId.length === 0),
        select: () => roleList.selected(role.id),
        step: offset => roleList._move(i + offset)
    }))

    Flickable {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: newRole.top; bottomMargin: 8 }
        contentHeight: rows.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: AppScrollBar {}

        Column {
            id: rows
            width: scroller.width
            Repeater {
                id: repeater
                model: roleList.entries
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    readonly property var role: modelData.role
                    readonly property bool current: modelData.isCurrent()
                    readonly property var swatch: ModerationModule.roleSwatch(role.color)

                    objectName: "roleRow-" + role.id
                    width: parent ? parent.width : 0
                    height: 32
                    radius: 6
                    color: current ? AppTheme.colors.selected : (rowMouse.containsMouse ? AppTheme.colors.hover : "transparent")
                    activeFocusOnTab: modelData.isEntry()
                    Accessible.role: Accessible.ListItem
                    Accessible.name: role.name + (role.isDefault ? ", default" : "")
                    Accessible.selected: current
                    Accessible.focusable: true
                    Keys.onReturnPressed: modelData.select()
                    Keys.onSpacePressed: modelData.select()
                    Keys.onUpPressed: modelData.step(-1)
                    Keys.onDownPressed: modelData.step(1)

                    FocusHalo { radius: 8; shown: entry.activeFocus }
                    Rectangle {
                        id: dot
                        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                        width: 10
                        height: 10
                        radius: 5
                        color: entry.swatch !== undefined ? entry.swatch : AppTheme.colors.textMuted
                    }
                    AppText {
                        anchors { left: dot.right; leftMargin: 8; right: tag.visible ? tag.left : parent.right
                                  rightMargin: tag.visible ? 6 : 10; verticalCenter: parent.verticalCenter }
                        text: entry.role.name
                        textStyle: AppTypography.bodyMedium
                        lineHeight: 1
                        elide: Text.ElideRight
                        color: entry.current ? AppTheme.colors.text : AppTheme.colors.textSecondary
                    }
                    AppText {
                        id: tag
                        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        visible: entry.role.isDefault
                        text: "default"
                        textStyle: AppTypography.labelSmall
                        lineHeight: 1
                        color: AppTheme.colors.textMuted
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: entry.modelData.select()
                    }
                }
            }
        }
    }

    // Arrows select as they move, so the editor follows the keyboard.
    function _move(index) {
        if (index < 0 || index >= roleList.roles.length)
            return
        roleList.selected(roleList.roles[index].id)
        const row = repeater.itemAt(index)
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
    }

    AppButton {
        id: newRole
        objectName: "newRoleButton"
        anchors { left: parent.left; bottom: parent.bottom }
        kind: "outlined"
        text: "New role"
        onClicked: roleList.createRequested()
    }
}

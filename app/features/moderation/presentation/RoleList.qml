import QtQuick
import QtQuick.Templates as T
import Ostrel

// The roles of a server, one 32-pixel row each, with "New role" below. Up and Down walk the rows.
FocusScope {
    id: list
    // serverRole records, highest first.
    property var roles: []
    property string selectedId
    signal selected(string roleId)
    signal createRequested()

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
                model: list.roles
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool current: modelData.id === list.selectedId
                    readonly property var swatch: ModerationModule.roleSwatch(modelData.color)

                    objectName: "roleRow-" + modelData.id
                    width: rows.width
                    height: 32
                    radius: 6
                    color: current ? AppTheme.colors.selected : (rowMouse.containsMouse ? AppTheme.colors.hover : "transparent")
                    activeFocusOnTab: current || (index === 0 && list.selectedId.length === 0)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.name + (modelData.isDefault ? ", default" : "")
                    Accessible.selected: current
                    Accessible.focusable: true
                    Keys.onReturnPressed: list.selected(modelData.id)
                    Keys.onSpacePressed: list.selected(modelData.id)
                    Keys.onUpPressed: list._move(index - 1)
                    Keys.onDownPressed: list._move(index + 1)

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
                        anchors { left: dot.right; leftMargin: 8; right: tag.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
                        text: entry.modelData.name
                        textStyle: AppTypography.bodyMedium
                        lineHeight: 1
                        elide: Text.ElideRight
                        color: entry.current ? AppTheme.colors.text : AppTheme.colors.textSecondary
                    }
                    AppText {
                        id: tag
                        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        visible: entry.modelData.isDefault
                        width: visible ? implicitWidth : 0
                        text: "default"
                        textStyle: AppTypography.labelSmall
                        lineHeight: 1
                        color: AppTheme.colors.textMuted
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: list.selected(entry.modelData.id)
                    }
                }
            }
        }
    }

    // Arrows select as they move, so the editor follows the keyboard.
    function _move(index) {
        if (index < 0 || index >= list.roles.length)
            return
        list.selected(list.roles[index].id)
        Qt.callLater(() => {
            const row = repeater.itemAt(index)
            if (row)
                row.forceActiveFocus(Qt.TabFocusReason)
        })
    }

    AppButton {
        id: newRole
        objectName: "newRoleButton"
        anchors { left: parent.left; bottom: parent.bottom }
        kind: "outlined"
        text: "New role"
        onClicked: list.createRequested()
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// The role for one member: "Default" (no role) first, then the server's roles. Choosing one closes
// the dialog with that choice; Cancel or Escape closes it without one.
AppDialog {
    id: dialog
    property RolesNotifier roles: null
    property string memberName
    // The member's current role id; empty for the default role.
    property string currentRoleId
    // Called with the chosen role id ("" for the default role); not called without a choice.
    property var whenChosen: null

    readonly property var choices: {
        const entries = [{ id: "", name: "Default", subtitle: "The server-wide default role" }]
        for (const role of (dialog.roles ? dialog.roles.roles : []))
            entries.push({ id: role.id, name: role.name, subtitle: "" })
        // What each row draws and does; a row reads nothing of the dialog but this.
        return entries.map((entry, i) => Object.assign(entry, {
            isCurrent: () => entry.id === dialog.currentRoleId,
            choose: () => dialog.choose(entry.id),
            step: offset => dialog._focusAt(i + offset)
        }))
    }

    objectName: "rolePickerDialog"
    title: "Role for " + memberName
    iconName: "shield"
    maxWidth: 420
    onOpened: {
        for (let i = 0; i < dialog.choices.length; ++i) {
            if (dialog.choices[i].id === dialog.currentRoleId)
                dialog._focusAt(i)
        }
    }

    function _focusAt(index) {
        const item = repeater.itemAt(index)
        if (item)
            item.forceActiveFocus(Qt.TabFocusReason)
    }
    function choose(id) {
        const chosen = dialog.whenChosen
        dialog.whenChosen = null
        dialog.close()
        if (typeof chosen === "function")
            chosen(id)
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 260

        AppSpinner {
            anchors.centerIn: parent
            visible: !dialog.roles || !dialog.roles.hasValue
        }
        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: AppScrollBar {}

            Column {
                id: column
                width: scroller.width
                Repeater {
                    id: repeater
                    model: dialog.choices
                    delegate: Rectangle {
                        id: choice
                        required property var modelData
                        readonly property bool current: modelData.isCurrent()

                        objectName: "roleChoice-" + (modelData.id.length > 0 ? modelData.id : "default")
                        width: parent ? parent.width : 0
                        height: modelData.subtitle.length > 0 ? 48 : 36
                        radius: 6
                        color: choiceMouse.containsMouse || activeFocus ? AppTheme.colors.hover : "transparent"
                        activeFocusOnTab: true
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.name
                        Accessible.description: modelData.subtitle
                        Accessible.checkable: true
                        Accessible.checked: current
                        Accessible.focusable: true
                        Accessible.onPressAction: modelData.choose()
                        Keys.onReturnPressed: modelData.choose()
                        Keys.onEnterPressed: modelData.choose()
                        Keys.onSpacePressed: modelData.choose()
                        Keys.onUpPressed: modelData.step(-1)
                        Keys.onDownPressed: modelData.step(1)

                        FocusHalo { radius: 8; shown: choice.activeFocus }
                        Rectangle {
                            id: radio
                            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                            width: 16
                            height: 16
                            radius: 8
                            color: "transparent"
                            border.width: choice.current ? 5 : 1.5
                            border.color: choice.current ? AppTheme.colors.accent : AppTheme.colors.border
                        }
                        Column {
                            anchors { left: radio.right; leftMargin: 10; right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                            AppText {
                                width: parent.width
                                text: choice.modelData.name
                                textStyle: AppTypography.bodyMedium
                                elide: Text.ElideRight
                            }
                            AppText {
                                visible: choice.modelData.subtitle.length > 0
                                text: choice.modelData.subtitle
                                textStyle: AppTypography.bodySmall
                                color: AppTheme.colors.textMuted
                            }
                        }
                        MouseArea {
                            id: choiceMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: choice.modelData.choose()
                        }
                    }
                }
            }
        }
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        }
    ]
}

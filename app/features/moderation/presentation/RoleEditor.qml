import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// The editor of the selected role: its name, its permissions over the working mask, and saving.
FocusScope {
    id: editor
    property RolesNotifier roles
    // The serverRole being edited.
    property var role
    property real mask: 0
    property bool saving: false
    property alias nameText: nameField.text
    signal maskEdited(real mask)
    signal saveRequested()
    signal deleteRequested()

    readonly property bool administrator: roles ? roles.hasAdministrator(mask) : false
    readonly property var rows: roles ? roles.permissionRows(mask) : []
    readonly property bool modified: roles && role ? roles.roleModified(role.id, nameField.text, mask) : false

    function focusName() { nameField.focusInput() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppTextField {
                id: nameField
                objectName: "roleNameField"
                Layout.fillWidth: true
                label: "Role name"
                onAccepted: editor.saveRequested()
            }
            ToneIconButton {
                objectName: "deleteRoleButton"
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 6
                visible: editor.role ? !editor.role.isDefault : false
                iconName: "delete"
                tip: "Delete role"
                tone: AppTheme.colors.danger
                onClicked: editor.deleteRequested()
            }
        }

        AppText {
            text: "PERMISSIONS"
            textStyle: AppTypography.labelSmall
            color: AppTheme.colors.textMuted
        }
        AppText {
            objectName: "administratorWarning"
            Layout.fillWidth: true
            visible: editor.administrator
            text: "Administrator grants everything below."
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.warning
            wrapMode: Text.Wrap
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: permissionColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: AppScrollBar {}

            Column {
                id: permissionColumn
                width: scroller.width
                Repeater {
                    model: editor.rows
                    delegate: PermissionRow {
                        required property var modelData
                        width: parent ? parent.width : 0
                        row: modelData
                        onToggled: checked => editor.maskEdited(editor.roles.toggledMask(editor.mask, modelData.value, checked))
                    }
                }
            }
        }

        AppButton {
            objectName: "saveRoleButton"
            Layout.alignment: Qt.AlignRight
            text: editor.saving ? "Saving…" : "Save changes"
            enabled: editor.modified && !editor.saving
            onClicked: editor.saveRequested()
        }
    }
}

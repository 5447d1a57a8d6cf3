import QtQuick
import QtQuick.Layouts
import Ostrel

// The roles of a server and their permissions. The first role is shown whenever the selected one
// is gone; unsaved edits of a role are dropped when another is chosen.
AppDialog {
    id: dialog
    property string serverId
    property RolesNotifier roles: null

    property string selectedId
    property real mask: 0
    property bool saving: false

    readonly property var roleList: roles ? roles.roles : []
    readonly property var selectedRole: _find(selectedId)
    readonly property string loadStatus: !roles ? "loading" : (roles.hasValue && roles.status !== "error" ? "data" : roles.status)

    objectName: "rolesDialog"
    title: "Roles & permissions"
    iconName: "shield"
    maxWidth: 720
    onAboutToShow: {
        dialog.selectedId = ""
        selectLater.restart()
        // Without a server id the holder is handed in (previews).
        if (dialog.serverId.length === 0)
            return
        const known = ModerationModule.roles(dialog.serverId)
        if (known === dialog.roles && known)
            known.refresh()
        dialog.roles = known
    }
    onRoleListChanged: selectLater.restart()

    function _find(id) {
        for (const role of dialog.roleList) {
            if (role.id === id)
                return role
        }
        return null
    }
    function _ensureSelection() {
        if (!dialog.roles || dialog.loadStatus !== "data")
            return
        const id = dialog.roles.roleToSelect(dialog.selectedId)
        if (id !== dialog.selectedId || (id.length > 0 && editor.role === null)) {
            dialog.select(id)
            if (dialog.opened && !list.activeFocus && !editor.activeFocus)
                editor.focusName()
        }
    }
    function select(id) {
        const role = dialog._find(id)
        dialog.selectedId = role ? id : ""
        editor.nameText = role ? role.name : ""
        dialog.mask = role ? role.permissions : 0
    }

    function save() {
        const role = dialog.selectedRole
        if (!role || dialog.saving)
            return
        const name = editor.nameText.trim()
        if (name.length === 0) {
            AppOverlay.showToast(dialog, "A role needs a name", ToastKind.Error)
            return
        }
        dialog.saving = true
        ModerationModule.updateRoleFromView(dialog.serverId, role.id, name, dialog.mask).then(result => {
            dialog.saving = false
            if (result.ok)
                AppOverlay.showToast(dialog, "Saved " + name, ToastKind.Info)
            else
                AppOverlay.showToast(dialog, FriendlyErrors.friendlyApiError(result.error, "Could not save that role."),
                                     ToastKind.Error)
        })
    }
    function remove() {
        const role = dialog.selectedRole
        if (!role)
            return
        AppOverlay.showConfirmDialog(dialog, "Delete " + role.name + "?",
                                     "Members with this role fall back to the default role.", "Delete")
            .then(confirmed => {
                if (!confirmed)
                    return
                ModerationModule.deleteRoleFromView(dialog.serverId, role.id).then(result => {
                    if (result.ok) {
                        dialog.selectedId = ""
                        selectLater.restart()
                    } else {
                        AppOverlay.showToast(dialog, FriendlyErrors.friendlyApiError(result.error, "Could not delete that role."),
                                             ToastKind.Error)
                    }
                })
            })
    }
    function create(name) {
        ModerationModule.createRoleFromView(dialog.serverId, name).then(result => {
            if (!result.ok)
                AppOverlay.showToast(dialog, FriendlyErrors.friendlyApiError(result.error, "Could not create that role."),
                                     ToastKind.Error)
        })
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 420

        AppSpinner {
            anchors.centerIn: parent
            visible: dialog.loadStatus === "loading"
        }
        ApiErrorView {
            anchors.fill: parent
            visible: dialog.loadStatus === "error"
            error: dialog.roles ? dialog.roles.error : undefined
            retryable: true
            onRetryRequested: if (dialog.roles) dialog.roles.refresh()
        }

        Column {
            objectName: "noRoles"
            anchors.centerIn: parent
            visible: dialog.loadStatus === "data" && dialog.roleList.length === 0
            spacing: 8
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "shield"
                size: 40
                color: AppTheme.colors.textMuted
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No roles yet"
                textStyle: AppTypography.titleSmall
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Create one to start granting permissions."
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
            }
            AppButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "New role"
                onClicked: newRole.open()
            }
        }

        RowLayout {
            anchors.fill: parent
            visible: dialog.loadStatus === "data" && dialog.roleList.length > 0
            spacing: 16

            RoleList {
                id: list
                objectName: "roleList"
                Layout.preferredWidth: 200
                Layout.fillHeight: true
                roles: dialog.roleList
                selectedId: dialog.selectedId
                onSelected: roleId => dialog.select(roleId)
                onCreateRequested: newRole.open()
            }
            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: AppTheme.colors.border
            }
            RoleEditor {
                id: editor
                objectName: "roleEditor"
                Layout.fillWidth: true
                Layout.fillHeight: true
                roles: dialog.roles
                role: dialog.selectedRole
                mask: dialog.mask
                saving: dialog.saving
                onMaskEdited: mask => dialog.mask = mask
                onSaveRequested: dialog.save()
                onDeleteRequested: dialog.remove()
            }
        }
    }

    actions: [
        AppDialogAction {
            objectName: "doneAction"
            label: "Done"
            primary: true
            onClicked: dialog.close()
        }
    ]

    onOpened: editor.focusName()

    // The first role is chosen after the frame in which the list changed.
    Timer {
        id: selectLater
        interval: 0
        onTriggered: dialog._ensureSelection()
    }

    NewRoleDialog {
        id: newRole
        onConfirmed: name => dialog.create(name)
    }
}

import QtQuick
import QtQuick.Layouts
import Ostrel

// Asks for the name of a new role; "Create" or Enter confirms, anything else does not.
AppDialog {
    id: dialog
    signal confirmed(string name)

    title: "New role"
    iconName: "shield"
    maxWidth: 420
    submitAction: () => dialog.confirm()
    onAboutToShow: {
        nameField.text = ""
        nameField.focusInput()
    }

    function confirm() {
        const name = nameField.text.trim()
        dialog.close()
        if (name.length > 0)
            dialog.confirmed(name)
    }

    AppTextField {
        id: nameField
        objectName: "newRoleName"
        Layout.fillWidth: true
        label: "Role name"
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            objectName: "createRoleAction"
            label: "Create"
            primary: true
            onClicked: dialog.confirm()
        }
    ]
}

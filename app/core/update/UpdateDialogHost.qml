import QtQuick
import Ostrel

// Shows the update dialog when the updater asks for it, one at a time, and tells the updater when
// it closed.
Item {
    id: host

    Connections {
        target: UpdateModule
        function onDialogRequested(state: UpdateDialogState) {
            const dialog = dialogComponent.createObject(host, { offer: state })
            if (!dialog) {
                UpdateModule.dialogClosed(state)
                return
            }
            dialog.closed.connect(() => {
                UpdateModule.dialogClosed(state)
                dialog.destroy()
            })
            dialog.open()
        }
    }
    Component {
        id: dialogComponent
        UpdateDialog {}
    }
}

import QtQuick
import Ostrel

// The window's place for toasts and confirmation dialogs (see AppOverlay). Toasts stack downwards
// from the top right corner, newest last; each leaves on its own.
OverlayHost {
    id: host
    // The toasts and dialogs on screen now, oldest first.
    property var toasts: []
    property var dialogs: []

    onToastRequested: (message, kind, durationMs) => {
        const toast = toastComponent.createObject(host, { message: message, kind: kind, duration: durationMs })
        Announcer.say(message, kind === ToastKind.Error)
        toast.dismissed.connect(() => host._removeToast(toast))
        toast.implicitHeightChanged.connect(host._stack)
        host.toasts = host.toasts.concat([toast])
        host._stack()
        toast.open()
    }
    onConfirmRequested: (request) => {
        const dialog = confirmComponent.createObject(host, {
            request: request, title: request.title, message: request.message, confirmLabel: request.confirmLabel })
        dialog.closed.connect(() => host._removeDialog(dialog))
        host.dialogs = host.dialogs.concat([dialog])
        dialog.open()
    }

    function _stack() {
        let offset = 0
        for (let i = 0; i < host.toasts.length; ++i) {
            const toast = host.toasts[i]
            toast.stackOffset = offset
            offset += toast.implicitHeight + 8
        }
    }
    function _removeToast(toast) {
        host.toasts = host.toasts.filter(t => t !== toast)
        host._stack()
        toast.destroy()
    }
    function _removeDialog(dialog) {
        host.dialogs = host.dialogs.filter(d => d !== dialog)
        dialog.destroy()
    }

    Component {
        id: toastComponent
        AppToast {}
    }
    Component {
        id: confirmComponent
        ConfirmDialog {}
    }
}

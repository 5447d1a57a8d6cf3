import QtQuick
import Ostrel

// Lies over the shell's content and stacks the queued toasts in its top right corner, oldest on
// top. A click on a toast takes the user where it points.
Item {
    id: overlay
    objectName: "notificationToastOverlay"
    // The queue shown; the application's toast queue unless a preview sets another model.
    property var queue: AppContainer.toastQueue
    readonly property AppRouter router: AppContainer.router

    signal dismissRequested(string notificationId)
    onDismissRequested: id => { if (overlay.queue.dismiss) overlay.queue.dismiss(id) }

    Column {
        anchors { top: parent.top; topMargin: 16; right: parent.right; rightMargin: 16 }
        width: 320
        spacing: 8

        Repeater {
            model: overlay.queue
            delegate: NotificationToastItem {
                width: 320
                onDismissed: id => overlay.dismissRequested(id)
                onOpened: (id, target) => {
                    overlay.dismissRequested(id)
                    if (target.length > 0)
                        overlay.router.go(target)
                }
            }
        }
    }
}

import QtQuick
import Ostrel

// The window's spoken corner: two invisible items a screen reader hears when they are shown with a
// new name, one as a notification (waits its turn) and one as an alert (interrupts).
Item {
    id: announcer
    width: 1
    height: 1

    function _pulse(item: Item, text: string) {
        // Hiding first makes the next show an event even when the previous text is still up.
        item.visible = false
        item.Accessible.name = text
        item.visible = true
    }

    Item {
        id: polite
        objectName: "politeAnnouncement"
        visible: false
        width: 1
        height: 1
        Accessible.role: Accessible.Notification
    }
    Item {
        id: urgent
        objectName: "urgentAnnouncement"
        visible: false
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
    }

    Connections {
        target: Announcer
        function onPoliteChanged() { announcer._pulse(polite, Announcer.politeText) }
        function onUrgentChanged() { announcer._pulse(urgent, Announcer.urgentText) }
    }
}

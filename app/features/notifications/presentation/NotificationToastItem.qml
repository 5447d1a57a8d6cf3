import QtQuick
import Ostrel

// One queued toast: slides in from the right while fading in, leaves the same way after four
// seconds or on its close button, and disappears at once when clicked.
Item {
    id: item
    required property string notificationId
    required property string type
    required property string title
    required property string body
    required property var payload

    // 0 in place, 1 fully away (transparent, 1.2 widths to the right).
    property real away: 1
    readonly property int animationMs: Motion.animationsDisabled ? 0 : 280

    signal dismissed(string id)
    signal opened(string id, string target)

    implicitHeight: card.implicitHeight
    height: implicitHeight

    Component.onCompleted: {
        enter.start()
        Announcer.say(title + ": " + body)
    }

    NumberAnimation {
        id: enter
        target: item
        property: "away"
        from: 1
        to: 0
        duration: item.animationMs
        easing.type: Easing.OutCubic
        onFinished: lifetime.start()
    }
    NumberAnimation {
        id: leave
        target: item
        property: "away"
        to: 1
        duration: item.animationMs
        easing.type: Easing.InCubic
        onFinished: item.dismissed(item.notificationId)
    }
    Timer {
        id: lifetime
        interval: 4000
        onTriggered: item.leaveNow()
    }

    function leaveNow() {
        lifetime.stop()
        enter.stop()
        if (!leave.running)
            leave.start()
    }

    ToastCard {
        id: card
        width: item.width
        x: item.away * item.width * 1.2
        opacity: 1 - item.away
        type: item.type
        title: item.title
        body: item.body
        onCloseClicked: item.leaveNow()
        onClicked: {
            lifetime.stop()
            item.opened(item.notificationId, NotificationLook.routeFor(item.type, item.payload))
        }
    }
}

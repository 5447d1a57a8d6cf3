import QtQuick
import Ostrel

// The voice channel view in a call with two others (run with --voice-demo). `menu` opens the
// person menu on Bob; `pair` leaves only Alice and Bob in the channel.
Item {
    id: preview
    width: 1000
    height: 640
    property bool menu: false
    property bool pair: false

    Rectangle { anchors.fill: parent; color: AppTheme.colors.bg }

    Rectangle {
        id: side
        width: 240
        height: parent.height
        color: AppTheme.colors.surface
        Column {
            anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 12 }
            ChannelTile {
                width: parent.width
                channel: ({ id: "v1", name: "Lounge", type: "voice" })
            }
        }
        VoiceStatusBar {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: implicitHeight
        }
    }
    VoiceChannelView {
        id: view
        anchors { left: side.right; right: parent.right; top: parent.top; bottom: parent.bottom }
        channelId: "v1"
        channelName: "Lounge"
        givenUsers: preview.pair
            ? [
                { user_id: "u-alice", display_name: "Alice", username: "alice" },
                { user_id: "u-bob", display_name: "Bob", username: "bob" }
            ]
            : [
                { user_id: "u-alice", display_name: "Alice", username: "alice" },
                { user_id: "u-bob", display_name: "Bob", username: "bob", streaming: true },
                { user_id: "u-carol", username: "carol", muted: true, deafened: true }
            ]
    }
    Timer {
        interval: 150
        running: preview.menu
        onTriggered: view.showPersonMenu("u-bob", "Bob", 360, 230)
    }
}

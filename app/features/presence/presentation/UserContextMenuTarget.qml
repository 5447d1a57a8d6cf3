import QtQuick
import Ostrel

// Wraps a name or a picture of a person: a secondary click, a long press, or the Menu key or
// Shift+F10 while it has the keyboard opens the person menu there.
//
//   UserContextMenuTarget { userId: m.authorId; displayName: name; UserAvatar { … } }
Item {
    id: target
    property string userId
    property string displayName
    property string username
    property string avatarUrl
    property string serverId
    // { onChangeRole, onKick, onBan }, each optional.
    property var callbacks: null
    // The menu while it is open, else null.
    property var openMenu: null
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    // Text inside lines up with text beside it.
    baselineOffset: holder.children.length > 0 ? holder.children[0].baselineOffset : 0
    Accessible.role: Accessible.Button
    Accessible.name: displayName
    Accessible.description: "Press the menu key for options"
    Accessible.focusable: true

    function open(x: real, y: real) {
        const menu = PersonMenus.showUserContextMenu(target, target.displayName, Qt.point(x, y), target.userId,
                                                     target.username, target.avatarUrl, target.serverId,
                                                     target.callbacks)
        target.openMenu = menu
        if (menu)
            menu.closed.connect(() => target.openMenu = null)
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            target.open(0, target.height)
            event.accepted = true
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    FocusHalo {
        radius: 4
        shown: target.activeFocus
    }

    // An item that takes the press, so that a menu of what the target sits in (a message's) stays shut.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: event => target.open(event.x, event.y)
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: target.open(point.position.x, point.position.y)
    }
}

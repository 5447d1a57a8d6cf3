import QtQuick
import Ostrel

// The first row of a group: the author's avatar in the left gutter and the header line beside it
// (name, time, "(edited)"), drawn by one item. A secondary click on the picture or the name opens the
// person menu; on the row with the keyboard's focus, the picture and the name are Tab stops of their
// own where the Menu key or Shift+F10 opens it.
MessageHeader {
    id: author
    objectName: "header"
    // The MessageBubble this heads: its message, its keyboard focus and its clock setting.
    property var row: null
    readonly property var message: row ? row.message : null
    readonly property string username: message && message.authorUsername ? message.authorUsername : ""
    readonly property string avatarUrl: message && message.authorAvatarUrl ? message.authorAvatarUrl : ""
    // The person menu while it is open, else null.
    property var openMenu: null

    authorId: message ? message.authorId : ""
    displayName: message ? (message.authorDisplayName || message.authorUsername || "?") : "?"
    name: message ? MessageView.authorName(message) : ""
    timestamp: message ? MessageView.timestamp(message.createdAt, row.clock24h) : ""
    edited: !!message && message.editedAt !== null && message.editedAt !== undefined
    pictureShown: pictureSlot.item !== null && (pictureSlot.item as CircleImage).status === CircleImage.Ready

    function open(x: real, y: real) {
        const menu = PersonMenus.showUserContextMenu(author, author.name, Qt.point(x, y), author.authorId,
                                                     author.username, author.avatarUrl,
                                                     AppContainer.serverSession.selectedServerId, null)
        author.openMenu = menu
        if (menu)
            menu.closed.connect(() => author.openMenu = null)
    }
    onPersonMenuRequested: (x, y) => open(x, y)

    // The picture over the initials, for authors who have one.
    Loader {
        id: pictureSlot
        active: author.avatarUrl !== ""
        width: author.avatarRect.width
        height: author.avatarRect.height
        sourceComponent: CircleImage {}
        onLoaded: item.source = Qt.binding(() => author.avatarUrl)
    }

    // Tab reaches the author only on the row with the keyboard's focus, so Tab from the list lands
    // on the message it is on. The stops are made when the row first has that focus (most rows never
    // do) and kept: the menu they open must outlive the moment the row loses it to the menu.
    readonly property bool tabStops: row ? row.focused : false
    onTabStopsChanged: if (tabStops) stopsSlot.active = true
    Loader {
        id: stopsSlot
        active: false
        // A loaded part cannot see this header: it is handed it once made.
        onLoaded: item.header = author
        sourceComponent: Item {
            id: stops
            property MessageAuthor header: null
            UserContextMenuTarget {
                objectName: "authorAvatar"
                activeFocusOnTab: stops.header ? stops.header.tabStops : false
                x: stops.header ? stops.header.avatarRect.x : 0
                y: stops.header ? stops.header.avatarRect.y : 0
                width: stops.header ? stops.header.avatarRect.width : 0
                height: stops.header ? stops.header.avatarRect.height : 0
                userId: stops.header ? stops.header.authorId : ""
                displayName: stops.header ? stops.header.name : ""
                username: stops.header ? stops.header.username : ""
                avatarUrl: stops.header ? stops.header.avatarUrl : ""
                serverId: AppContainer.serverSession.selectedServerId
                Accessible.ignored: true
            }
            UserContextMenuTarget {
                objectName: "authorName"
                activeFocusOnTab: stops.header ? stops.header.tabStops : false
                x: stops.header ? stops.header.nameRect.x : 0
                y: stops.header ? stops.header.nameRect.y : 0
                width: stops.header ? stops.header.nameRect.width : 0
                height: stops.header ? stops.header.nameRect.height : 0
                userId: stops.header ? stops.header.authorId : ""
                displayName: stops.header ? stops.header.name : ""
                username: stops.header ? stops.header.username : ""
                avatarUrl: stops.header ? stops.header.avatarUrl : ""
                serverId: AppContainer.serverSession.selectedServerId
            }
        }
    }
}

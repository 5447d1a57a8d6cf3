import QtQuick
import QtQuick.Templates as T
import Ostrel

// A server's channel tree as one list (a ChannelTreeModel): category headers, each followed by its
// channels while unfolded. Rows are kept while what they show stays in the tree; folding and
// unfolding slide the rows below into place while rows fade in and out.
ListView {
    id: tree
    property UnreadSource unreadSource: null
    signal toggleRequested(string categoryId)
    signal createRequested(string categoryId)
    signal editRequested(var channel)
    signal deleteRequested(var channel)

    readonly property int animationMs: Motion.duration > 0 ? 150 : 0

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: AppScrollBar {}
    add: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: tree.animationMs; easing.type: Easing.InOutQuad }
    }
    remove: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: tree.animationMs; easing.type: Easing.InOutQuad }
    }
    displaced: Transition {
        NumberAnimation { property: "y"; duration: tree.animationMs; easing.type: Easing.InOutQuad }
        // A row displaced while it was still fading in ends fully shown.
        NumberAnimation { property: "opacity"; to: 1; duration: tree.animationMs }
    }
    // One row: a category's header or one of its channels.
    delegate: Item {
        id: row
        required property int index
        required property string kind
        required property string categoryId
        required property string name
        required property var channel
        required property bool branch
        required property bool expanded
        readonly property ChannelTreeView owner: ListView.view as ChannelTreeView
        readonly property bool isCategory: kind === "category"
        // Categories after the first keep some room above them.
        readonly property int gap: isCategory && index > 0 ? 8 : 0

        objectName: isCategory ? "categoryRow-" + categoryId : "channelRow-" + channel.id
        width: owner ? owner.width : 0
        // A row reached by the keyboard is scrolled into view.
        readonly property bool holdsFocus: header.activeFocus || tile.activeFocus
        onHoldsFocusChanged: if (holdsFocus && owner) owner.positionViewAtIndex(index, ListView.Contain)
        height: gap + (isCategory ? header.implicitHeight : tile.implicitHeight)

        CategorySection {
            id: header
            objectName: row.isCategory ? "categorySection-" + row.categoryId : ""
            visible: row.isCategory
            y: row.gap
            width: parent.width
            height: implicitHeight
            name: row.isCategory ? row.name : ""
            expanded: row.expanded
            onToggleRequested: if (row.owner) row.owner.toggleRequested(row.categoryId)
            onCreateRequested: if (row.owner) row.owner.createRequested(row.categoryId)
        }
        ChannelTile {
            id: tile
            objectName: row.isCategory ? "" : "channelTile-" + row.channel.id
            visible: !row.isCategory
            width: parent.width
            height: implicitHeight
            channel: row.isCategory ? undefined : row.channel
            branch: row.branch
            unreadSource: row.owner ? row.owner.unreadSource : null
            onEditRequested: if (row.owner) row.owner.editRequested(row.channel)
            onDeleteRequested: if (row.owner) row.owner.deleteRequested(row.channel)
        }
    }
}

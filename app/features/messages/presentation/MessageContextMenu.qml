import QtQuick
import QtQuick.Templates as T
import Ostrel

// The message context menu: copy the text; edit and delete for the author. Rows are 48 high; the
// arrow keys move between them, Enter chooses, Escape closes.
T.Menu {
    id: menu
    property var message
    property bool isAuthor: false
    signal copyRequested()
    signal editRequested()
    signal deleteRequested()

    readonly property int rowHeight: 48
    // The height the menu takes with or without the author's items, known before it opens.
    function heightFor(author) {
        return (author ? 3 : 1) * rowHeight + topPadding + bottomPadding
    }

    padding: 4
    // Never past the window's edges.
    margins: 8
    implicitWidth: 220
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    modal: false
    focus: true

    delegate: MenuRow {}
    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: false
        currentIndex: menu.currentIndex
        keyNavigationEnabled: true
    }
    background: Rectangle {
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 8
    }

    MenuRow {
        objectName: "copyItem"
        text: "Copy text"
        icon.name: "content_copy"
        onTriggered: menu.copyRequested()
    }
    MenuRow {
        objectName: "editItem"
        text: "Edit message"
        icon.name: "edit"
        visible: menu.isAuthor
        height: visible ? menu.rowHeight : 0
        onTriggered: menu.editRequested()
    }
    MenuRow {
        objectName: "deleteItem"
        text: "Delete message"
        icon.name: "delete"
        danger: true
        visible: menu.isAuthor
        height: visible ? menu.rowHeight : 0
        onTriggered: menu.deleteRequested()
    }
}

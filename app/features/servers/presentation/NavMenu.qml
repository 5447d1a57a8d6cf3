import QtQuick
import QtQuick.Templates as T
import Ostrel

// A context menu of the navigation panes. Its items act only after the menu has closed, so that a
// dialog an item opens is not dismissed by the menu's own closing.
T.Menu {
    id: menu
    property var _pending: null

    topPadding: 4
    bottomPadding: 4
    implicitWidth: 220
    implicitHeight: (contentItem ? contentItem.implicitHeight : 0) + topPadding + bottomPadding

    // Runs `action` once the menu is closed.
    function actAfterClose(action) {
        menu._pending = action
        menu.close()
    }
    onClosed: {
        const action = menu._pending
        menu._pending = null
        if (typeof action === "function")
            action()
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.duration; easing.type: Motion.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.duration; easing.type: Motion.easing }
    }
    background: Rectangle {
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 8
    }
    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: false
        clip: true
        currentIndex: menu.currentIndex
    }
}

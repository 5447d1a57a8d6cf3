import QtQuick
import QtQuick.Templates as T
import Ostrel

// A channel's history, newest at the bottom. Stays at the bottom when new messages arrive while it
// is there; asks for older pages when scrolled near the oldest end. The arrow keys move a focus
// between messages; the Menu key or Shift+F10 opens the focused message's menu.
ListView {
    id: list
    // The channel's message store (oldest first, with a "message" role).
    property var store: null
    property string currentUserId
    // Within this distance of the oldest end an older page is asked for.
    readonly property real pagingDistance: 200
    // Whether the view follows the newest message.
    property bool pinnedToBottom: true

    readonly property PrefValue groupingWindow: PrefValue { key: "appearance.grouping_window_minutes" }
    readonly property PrefValue clock24h: PrefValue { key: "appearance.clock_24h" }
    readonly property PrefValue alwaysShowTimestamps: PrefValue { key: "appearance.always_show_timestamps" }
    readonly property PrefValue autoEmbedImages: PrefValue { key: "messages.auto_embed_images" }
    readonly property PrefValue imageEmbedWidth: PrefValue { key: "messages.image_embed_width" }

    signal actionFailed(string message)

    clip: true
    focus: true
    activeFocusOnTab: true
    keyNavigationEnabled: false
    currentIndex: -1
    highlightFollowsCurrentItem: false
    boundsBehavior: Flickable.StopAtBounds
    // A short history sits at the bottom, under the newest end.
    topMargin: 0
    bottomMargin: 8
    cacheBuffer: 400
    Accessible.role: Accessible.List
    Accessible.name: "Messages"
    T.ScrollBar.vertical: AppScrollBar {}

    model: MessageGroupingModel {
        messages: list.store
        compactGrouping: AppContainer.compactGrouping.value
        windowMinutes: Number(list.groupingWindow.value)
    }

    delegate: MessageBubble {
        required property int index
        readonly property MessageList owner: ListView.view as MessageList
        width: ListView.view.width
        currentUserId: owner ? owner.currentUserId : ""
        focused: owner !== null && owner.activeFocus && owner.currentIndex === index
        clock24h: owner ? owner.clock24h.value === true : true
        alwaysShowTimestamps: owner ? owner.alwaysShowTimestamps.value === true : false
        autoEmbedImages: owner ? owner.autoEmbedImages.value === true : true
        imageEmbedWidth: owner ? Number(owner.imageEmbedWidth.value) : 400
        onRetryRequested: nonce => owner.store.retry(nonce)
        onDismissRequested: nonce => owner.store.dismiss(nonce)
        onReactionToggled: emoji => owner.store.toggleReaction(message.id, emoji)
        onReactionPickerRequested: anchor => owner.openReactionPicker(message, anchor)
        onReplyRequested: owner.store.setReplyTarget(message)
        onMenuRequested: (anchor, x, y) => owner.openMenu(message, anchor, x, y)
    }

    function keepAtBottom() {
        if (!pinnedToBottom || count === 0)
            return
        positionViewAtEnd()
        // positionViewAtEnd leaves the bottom margin out.
        contentY = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
    }
    function checkPaging() {
        if (store && store.hasMore && !store.loadingMore && count > 0 && contentY - originY < pagingDistance)
            store.loadMore()
    }

    // Settles after the frame's layout: heights of new rows are known by then.
    Timer {
        id: settle
        interval: 0
        onTriggered: {
            // Set here, not bound: the margin feeds back into the content's layout.
            list.topMargin = Math.max(0, list.height - list.contentHeight - list.bottomMargin)
            if (list.activeFocus && list.currentIndex < 0 && list.count > 0)
                list.currentIndex = list.count - 1
            list.keepAtBottom()
            list.checkPaging()
        }
    }
    onCountChanged: settle.restart()
    onContentHeightChanged: settle.restart()
    onHeightChanged: settle.restart()
    onMovementEnded: pinnedToBottom = atYEnd
    onContentYChanged: {
        if (moving || flicking || dragging)
            pinnedToBottom = atYEnd
        checkPaging()
    }
    Component.onCompleted: settle.restart()

    // The keyboard focus starts on the newest message.
    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = count - 1
    function moveFocus(to) {
        if (count === 0)
            return
        currentIndex = Math.max(0, Math.min(count - 1, to))
        positionViewAtIndex(currentIndex, ListView.Contain)
        pinnedToBottom = currentIndex === count - 1 && atYEnd
    }
    Keys.onUpPressed: moveFocus(currentIndex < 0 ? count - 1 : currentIndex - 1)
    Keys.onDownPressed: moveFocus(currentIndex < 0 ? count - 1 : currentIndex + 1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home) {
            moveFocus(0)
            event.accepted = true
        } else if (event.key === Qt.Key_End) {
            moveFocus(count - 1)
            pinnedToBottom = true
            event.accepted = true
        } else if ((event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))
                   && currentItem) {
            const row = currentItem as MessageBubble
            openMenu(row.message, row, 68, 8)
            event.accepted = true
        }
    }

    // The message menu and the reaction picker, once made: most visits open neither, so each is
    // made on its first use and then kept.
    readonly property var messageMenu: menuSlot.item
    readonly property var reactionPicker: pickerSlot.item

    function openMenu(message, anchor, x, y) {
        menuSlot.active = true
        const menu = menuSlot.item as MessageContextMenu
        menu.message = message
        menu.isAuthor = message.authorId === currentUserId && currentUserId !== ""
        const p = anchor.mapToItem(list, x, y)
        // Opens downwards from the pointer, or upwards where the window ends below it (the newest
        // messages), so that every item stays on screen.
        const height = menu.heightFor(menu.isAuthor)
        const window = list.Window.window
        const windowBottom = window ? list.mapFromItem(null, 0, window.height).y - menu.margins : Infinity
        menu.x = Math.min(p.x, list.width - menu.implicitWidth)
        menu.y = p.y + height > windowBottom ? Math.max(p.y - height, list.mapFromItem(null, 0, menu.margins).y) : p.y
        menu.open()
    }
    function openReactionPicker(message, anchor) {
        pickerSlot.active = true
        const picker = pickerSlot.item as EmojiPickerPopup
        pickerSlot.target = message
        picker.open()
    }

    Loader {
        id: menuSlot
        active: false
        sourceComponent: MessageContextMenu { objectName: "messageMenu" }
        // A loaded part cannot see this list: it is wired to it once made.
        onLoaded: {
            const menu = item as MessageContextMenu
            menu.parent = list
            menu.copyRequested.connect(() => MessageView.copyText(menu.message.content))
            menu.editRequested.connect(() => {
                // The edit starts after the menu has closed.
                editLater.target = menu.message
                editLater.restart()
            })
            menu.deleteRequested.connect(() => list.store.remove(menu.message.id))
            menu.closed.connect(() => list.forceActiveFocus())
        }
    }
    Timer {
        id: editLater
        property var target
        interval: 0
        onTriggered: list.store.setEditTarget(target)
    }
    // "Add reaction" offers every emoji, as the composer's picker does.
    Loader {
        id: pickerSlot
        property var target
        active: false
        sourceComponent: EmojiPickerPopup { objectName: "reactionPicker" }
        onLoaded: {
            const picker = item as EmojiPickerPopup
            picker.picked.connect(emoji => list.store.addReaction(pickerSlot.target.id, emoji))
            picker.closed.connect(() => list.forceActiveFocus())
        }
    }
}

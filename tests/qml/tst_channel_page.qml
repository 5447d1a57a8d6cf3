import QtQuick
import QtTest
import Ostrel
import OstrelTest

// The channel page as a user meets it: switching channels, what a channel keeps while the user is
// elsewhere, the keyboard path through the page, and the pickers, menus and banners on top of it.
// The backend is scripted (tst_qml.cpp): 30 messages per channel, the newest one the user's own,
// and every message the user sends is refused.
Item {
    id: root
    width: 900
    height: 600

    Component {
        id: pageComponent
        ChannelPage { anchors.fill: parent }
    }
    Component {
        id: screenComponent
        ChannelScreen { channelId: "standalone"; serverSelected: true }
    }

    TestCase {
        id: test
        name: "ChannelPage"
        when: windowShown

        function initTestCase() {
            TestBackend.signIn("me-id", "me")
        }

        function openPage(key) {
            const page = createTemporaryObject(pageComponent, root, { pageKey: key })
            waitForLoaded(page, key.slice("channel-".length))
            return page
        }
        function waitForLoaded(page, channelId) {
            tryVerify(() => page.screen !== null && page.screen.channelId === channelId)
            tryVerify(() => page.screen.status === "data" && page.screen.messageList.count >= 30)
            // Rows beyond the view are finished over the next frames: wait until the list stops
            // moving, so that the pointer lands on the row it aims at.
            const list = page.screen.messageList
            let lastHeight = -1
            let steady = 0
            tryVerify(() => {
                steady = list.contentHeight === lastHeight ? steady + 1 : 0
                lastHeight = list.contentHeight
                return steady >= 3 && pinnedAtTheNewestEnd(list)
            }, 5000, "the list settles at its newest end")
        }
        function lastRow(screen) {
            const list = screen.messageList
            return list.itemAtIndex(list.count - 1)
        }
        function pinnedAtTheNewestEnd(list) {
            const row = list.itemAtIndex(list.count - 1)
            return row !== null && list.pinnedToBottom
                && Math.abs(row.mapToItem(list, 0, row.height).y - (list.height - list.bottomMargin)) < 1
        }
        function typeInto(screen, text) {
            const field = screen.composerItem.field
            field.forceActiveFocus()
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
            compare(field.text, text)
        }
        // Visible texts under `item` that start with `prefix`.
        function visibleTexts(item, prefix) {
            let found = 0
            if (!item || !item.visible)
                return 0
            if (item.text !== undefined && typeof item.text === "string" && item.text.startsWith(prefix)
                    && item.width > 0 && item.height > 0)
                ++found
            for (let i = 0; i < item.children.length; ++i)
                found += visibleTexts(item.children[i], prefix)
            return found
        }

        function test_eachChannelGetsAFreshPageAndKeepsItsOwnState() {
            const page = openPage("channel-a")
            const a = page.screen
            // A message the backend refuses, then a draft left unsent.
            typeInto(a, "lost words")
            keyClick(Qt.Key_Return)
            tryVerify(() => lastRow(a) !== null && lastRow(a).failed)
            typeInto(a, "half a thought")
            // Scrolled back in history, a search typed.
            a.messageList.flick(0, 6000)
            tryVerify(() => !a.messageList.moving)
            verify(!a.messageList.pinnedToBottom)
            a.openSearch()
            tryVerify(() => a.searchDialog.opened)
            const queryA = findChild(a.searchDialog.contentItem, "searchQuery")
            queryA.text = "deploy"
            a.searchDialog.close()
            tryVerify(() => !a.searchDialog.visible)

            page.pageKey = "channel-b"
            waitForLoaded(page, "b")
            const b = page.screen
            verify(b !== a)
            compare(b.composerItem.field.text, "")
            compare(b.composerItem.composer.text, "")
            verify(!b.editTarget)
            verify(!findChild(b, "editBanner").visible)
            tryVerify(() => pinnedAtTheNewestEnd(b.messageList))
            b.openSearch()
            tryVerify(() => b.searchDialog.opened)
            compare(findChild(b.searchDialog.contentItem, "searchQuery").text, "")
            b.searchDialog.close()
            tryVerify(() => !b.searchDialog.visible)
            // An edit begun in #b stays with #b.
            verify(b.store.editLastOwnMessage())
            tryCompare(b.composerItem.field, "text", "message 29 of b")

            page.pageKey = "channel-a"
            // What #a holds is shown at once, without a skeleton.
            tryVerify(() => page.screen !== null && page.screen.channelId === "a")
            const again = page.screen
            compare(again.status, "data")
            tryCompare(again.composerItem.field, "text", "half a thought")
            verify(!again.editTarget)
            tryVerify(() => lastRow(again) !== null)
            const failed = lastRow(again)
            verify(failed.failed)
            compare(failed.message.content, "lost words")
            verify(findChild(failed, "retryButton").visible)
            tryVerify(() => pinnedAtTheNewestEnd(again.messageList))

            page.pageKey = "channel-b"
            waitForLoaded(page, "b")
            verify(findChild(page.screen, "editBanner").visible)
            tryCompare(page.screen.composerItem.field, "text", "message 29 of b")
            page.screen.store.setEditTarget(null)
        }

        // The search dialog is made when first asked for: the window's search chord still opens it
        // with the keyboard in its field, Escape closes it, and it comes back as it was left.
        function test_searchChordOpensTheChannelsSearch() {
            const page = openPage("channel-s")
            const screen = page.screen
            CommandPaletteModule.channelSearchRequested("s")
            const dialog = screen.searchDialog
            verify(dialog !== null)
            tryVerify(() => dialog.opened)
            const query = findChild(dialog.contentItem, "searchQuery")
            tryVerify(() => query.activeFocus)
            keyClick(Qt.Key_D)
            compare(query.text, "d")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            // Another channel's request leaves this one's dialog shut.
            CommandPaletteModule.channelSearchRequested("elsewhere")
            wait(20)
            verify(!dialog.visible)
            CommandPaletteModule.channelSearchRequested("s")
            tryVerify(() => dialog.opened)
            verify(screen.searchDialog === dialog)
            compare(query.text, "d")
            dialog.close()
            tryVerify(() => !dialog.visible)
        }

        function test_replyAndEditBannersAreDrawnOnce() {
            const page = openPage("channel-c")
            const screen = page.screen
            screen.store.setReplyTarget(lastRow(screen).message)
            tryCompare(screen, "replyTarget", lastRow(screen).message)
            compare(visibleTexts(screen, "Replying to"), 1)
            screen.store.setReplyTarget(null)
            verify(screen.store.editLastOwnMessage())
            tryVerify(() => findChild(screen, "editBanner").visible)
            compare(visibleTexts(screen, "Editing message"), 1)
            screen.store.setEditTarget(null)
        }

        function test_keyboardPath_data() {
            return [
                { tag: "Tab leaves the composer", from: "composerField", key: Qt.Key_Tab, to: "emojiButton" },
                { tag: "Shift+Tab leaves the composer backwards", from: "composerField", key: Qt.Key_Backtab, to: "attachButton" },
                { tag: "Shift+Tab from the composer reaches the list", from: "attachButton", key: Qt.Key_Backtab, to: "messageList" },
                { tag: "Tab from the list reaches the focused message's author", from: "messageList", key: Qt.Key_Tab,
                  to: "authorAvatar" },
                { tag: "arrows move through the list", from: "messageList", key: Qt.Key_Up, to: "messageList", listIndex: 28 },
                { tag: "Up in an empty composer edits the last own message", from: "composerField", key: Qt.Key_Up,
                  to: "composerField", edits: "message 29 of d" },
            ]
        }
        function test_keyboardPath(data) {
            const page = openPage("channel-d")
            const screen = page.screen
            // No row is under the pointer, so no hover toolbar joins the focus chain.
            mouseMove(root, root.width / 2, 5)
            const start = findChild(screen, data.from)
            verify(start !== null, data.from)
            start.forceActiveFocus(Qt.TabFocusReason)
            verify(start.activeFocus)
            keyClick(data.key)
            // In the list the focus sits on its current row, inside the list's focus scope.
            const focused = () => root.Window.activeFocusItem
            const arrived = () => data.to === "messageList" ? screen.messageList.activeFocus
                                                            : focused() !== null && focused().objectName === data.to
            tryVerify(arrived, 1000, "the focus is on " + (focused() ? focused().objectName || focused() : "nothing"))
            const target = focused()
            compare(screen.composerItem.field.text.indexOf("\t"), -1)
            // Every control reached by the keyboard shows its halo.
            if (data.to === "messageList")
                verify(findChild(screen, "listHalo").visible)
            else if (data.to !== "composerField")
                verify(findChild(target, "focusHalo").visible)
            if (data.listIndex !== undefined)
                compare(screen.messageList.currentIndex, data.listIndex)
            if (data.edits !== undefined) {
                compare(screen.editTarget.content, data.edits)
                tryCompare(screen.composerItem.field, "text", data.edits)
                screen.store.setEditTarget(null)
            }
        }

        function test_contextMenuOfTheNewestMessageStaysInsideTheWindow() {
            const page = openPage("channel-e")
            const list = page.screen.messageList
            const row = lastRow(page.screen)
            // A right click near the bottom edge of the newest message, the user's own.
            mouseClick(row, 100, row.height - 4, Qt.RightButton)
            // The menu is made when it first opens.
            tryVerify(() => findChild(list, "messageMenu") !== null)
            const menu = findChild(list, "messageMenu")
            tryVerify(() => menu.opened)
            const edit = findChild(menu, "editItem")
            const remove = findChild(menu, "deleteItem")
            verify(edit.visible && remove.visible)
            const windowHeight = list.Window.window.height
            for (const item of [edit, remove])
                verify(item.mapToItem(null, 0, item.height).y <= windowHeight,
                       item.objectName + " ends at " + item.mapToItem(null, 0, item.height).y)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !menu.visible)
        }

        function test_addReactionOffersEveryEmoji() {
            const page = openPage("channel-f")
            const list = page.screen.messageList
            const row = lastRow(page.screen)
            mouseMove(row, row.width / 2, 10)
            const toolbar = findChild(row, "hoverToolbar")
            tryVerify(() => toolbar.visible)
            mouseClick(findChild(toolbar, "addReactionButton"))
            const picker = findChild(list, "reactionPicker")
            tryVerify(() => picker.opened)
            const grid = findChild(picker.contentItem, "emojiGrid")
            picker.contentItem.category = "Smileys & Emotion"
            tryVerify(() => grid.count > 100)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !picker.visible)
        }

        function test_composerEmojiPickerShowsItsPanelAndClosesOnEscape() {
            const page = openPage("channel-g")
            const input = page.screen.composerItem
            mouseClick(findChild(input, "emojiButton"))
            const popup = findChild(input, "emojiPopup")
            tryVerify(() => popup.opened)
            compare(popup.width, 350)
            compare(popup.height, 400)
            const picker = popup.contentItem
            const grid = findChild(picker, "emojiGrid")
            verify(grid.width > 300)
            picker.category = "Food & Drink"
            tryVerify(() => grid.count > 50)
            tryVerify(() => grid.itemAtIndex(0) !== null && grid.itemAtIndex(0).width > 30)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.visible)
        }

        function test_attachOpensTheFilePicker() {
            const page = openPage("channel-h")
            const input = page.screen.composerItem
            mouseClick(findChild(input, "attachButton"))
            const picker = findChild(input, "filePicker")
            tryVerify(() => picker.visible)
            picker.close()
        }

        function test_membersStepAsideWhenMessagesWouldBeTooNarrow_data() {
            return [
                { tag: "narrow", width: 480, shown: false },
                { tag: "just too narrow", width: 240 + 1 + 439, shown: false },
                { tag: "just wide enough", width: 240 + 1 + 440, shown: true },
                { tag: "wide", width: 1000, shown: true },
            ]
        }
        function test_membersStepAsideWhenMessagesWouldBeTooNarrow(data) {
            const screen = createTemporaryObject(screenComponent, root, { width: 1000, height: 500 })
            const panes = AppContainer.paneLayout
            verify(panes.membersVisible)
            screen.width = data.width
            compare(screen.showsMembers, data.shown)
            // The user's choice is untouched, and the panel is back once there is room.
            verify(panes.membersVisible)
            screen.width = 1000
            verify(screen.showsMembers)
        }
    }
}

import QtQuick
import QtTest
import Ostrel

// The message list: newest at the bottom and staying there, older pages asked for near the top,
// and a keyboard focus that moves between messages and opens their menu.
Item {
    id: root
    width: 500
    height: 400

    function messages(n, startMinutesAgo) {
        const list = []
        const now = Date.now()
        for (let i = 0; i < n; ++i)
            list.push({ id: "m" + i, channel_id: "c", author_id: i % 3 === 0 ? "u-a" : "u-b",
                        author_display_name: i % 3 === 0 ? "Ada" : "Bo", content: "message **" + i + "**",
                        created_at: new Date(now - (startMinutesAgo - i) * 60000).toISOString() })
        return list
    }

    Component {
        id: previewComponent
        MessageListPreview {}
    }
    Component {
        id: listComponent
        MessageList { anchors.fill: parent }
    }

    TestCase {
        name: "MessageList"
        when: windowShown

        function makeList(count) {
            const store = createTemporaryObject(previewComponent, root, { messages: root.messages(count, 100) })
            const list = createTemporaryObject(listComponent, root, { store: store, currentUserId: "u-a" })
            tryVerify(() => list.count === count)
            wait(50)
            return list
        }
        function bottomOf(list, index) {
            const item = list.itemAtIndex(index)
            return item === null ? NaN : item.mapToItem(list, 0, item.height).y
        }

        function test_newestAtTheBottomAndStaysThere() {
            const list = makeList(30)
            tryVerify(() => Math.abs(bottomOf(list, 29) - (list.height - list.bottomMargin)) < 1)
            verify(list.itemAtIndex(0) === null || list.itemAtIndex(0).mapToItem(list, 0, 0).y < 0)

            list.store.appendMessage({ id: "new", channel_id: "c", author_id: "u-b", content: "newest",
                                       created_at: new Date().toISOString() })
            tryVerify(() => list.count === 31)
            tryVerify(() => Math.abs(bottomOf(list, 30) - (list.height - list.bottomMargin)) < 1)
            compare(list.itemAtIndex(30).message.content, "newest")
        }

        function test_scrolledUpStaysWhereItIs() {
            const list = makeList(30)
            list.flick(0, 4000)
            tryVerify(() => !list.moving)
            const before = list.contentY
            list.store.appendMessage({ id: "new", channel_id: "c", author_id: "u-b", content: "newest",
                                       created_at: new Date().toISOString() })
            tryVerify(() => list.count === 31)
            wait(50)
            compare(list.contentY, before)
        }

        function test_oldEndAsksForOlderPages() {
            const list = makeList(30)
            list.store.hasMore = true
            verify(list.store.actions.indexOf("loadMore") < 0)
            list.positionViewAtBeginning()
            tryVerify(() => list.store.actions.indexOf("loadMore") >= 0)
        }

        function test_noPagingWithoutMoreHistory() {
            const list = makeList(30)
            list.store.hasMore = false
            list.positionViewAtBeginning()
            wait(50)
            verify(list.store.actions.indexOf("loadMore") < 0)
        }

        function test_keyboardMovesTheFocusBetweenMessages() {
            const list = makeList(10)
            list.forceActiveFocus()
            compare(list.currentIndex, 9)
            verify(list.itemAtIndex(9).focused)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(list.currentIndex, 7)
            verify(list.itemAtIndex(7).focused)
            verify(!list.itemAtIndex(9).focused)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 8)
            keyClick(Qt.Key_Home)
            compare(list.currentIndex, 0)
            keyClick(Qt.Key_Up)
            compare(list.currentIndex, 0)
            // The focused row is scrolled into view.
            tryVerify(() => list.itemAtIndex(0) !== null && list.itemAtIndex(0).mapToItem(list, 0, 0).y >= -1)
        }

        function test_menuKeyOpensTheFocusedMessagesMenu_data() {
            return [
                { tag: "Menu key", key: Qt.Key_Menu, modifiers: Qt.NoModifier },
                { tag: "Shift+F10", key: Qt.Key_F10, modifiers: Qt.ShiftModifier }
            ]
        }
        function test_menuKeyOpensTheFocusedMessagesMenu(data) {
            const list = makeList(10)
            list.forceActiveFocus()
            keyClick(Qt.Key_Up) // message 8, by "Bo": not the user's own
            keyClick(data.key, data.modifiers)
            const menu = findChild(list, "messageMenu")
            tryVerify(() => menu.opened)
            compare(menu.message.id, "m8")
            verify(!findChild(menu, "editItem").visible)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !menu.visible)

            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up) // message 6, by "Ada": the user's own
            keyClick(data.key, data.modifiers)
            tryVerify(() => menu.opened)
            compare(menu.message.id, "m6")
            verify(findChild(menu, "editItem").visible)
            verify(findChild(menu, "deleteItem").visible)
            keyClick(Qt.Key_Escape)
        }

        function test_rowsTellScreenReadersAuthorTimeAndText() {
            const list = makeList(3)
            const row = list.itemAtIndex(2)
            // One sentence list in the name: a screen reader reads the name of the row it lands on.
            // Its messages are a few hours old: shortly after midnight they were sent yesterday.
            verify(/^Bo, (Today|Yesterday) at \d{2}:\d{2}\. message 2\.$/.test(row.Accessible.name), row.Accessible.name)
            compare(row.Accessible.description, "")
        }
    }
}

import QtQuick
import QtTest
import Ostrel
import OstrelTest

// The person menu on message authors: what it offers to oneself and to others, and that it opens
// from the keyboard on a focused name or picture and from a secondary click.
Item {
    id: root
    width: 600
    height: 500

    function messages(n) {
        const list = []
        const now = Date.now()
        for (let i = 0; i < n; ++i)
            list.push({ id: "m" + i, channel_id: "c", author_id: i % 3 === 0 ? "u-a" : "u-b",
                        author_username: i % 3 === 0 ? "ada" : "bo",
                        author_display_name: i % 3 === 0 ? "Ada" : "Bo", content: "message " + i,
                        created_at: new Date(now - (100 - i) * 60000).toISOString() })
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
        name: "UserMenu"
        when: windowShown

        function initTestCase() {
            TestBackend.signIn("u-a", "ada")
        }

        // Rows 6 and 9 start a group by Ada (the signed-in user), row 7 one by Bo.
        function makeList() {
            const store = createTemporaryObject(previewComponent, root, { messages: root.messages(10) })
            const list = createTemporaryObject(listComponent, root, { store: store, currentUserId: "u-a" })
            tryVerify(() => list.count === 10)
            wait(50)
            return list
        }
        function menuOpened(list) {
            const menu = findChild(list, "messageMenu")
            return menu !== null && menu.opened
        }
        function shownKeys(menu) {
            const keys = []
            for (let i = 0; i < menu.count; ++i) {
                const name = menu.itemAt(i).objectName
                if (name.startsWith("userMenu-"))
                    keys.push(name.substring("userMenu-".length))
            }
            return keys
        }

        function test_keyboardOnAFocusedAuthor_data() {
            return [
                { tag: "Shift+F10 on own picture", row: 9, target: "authorAvatar", key: Qt.Key_F10,
                  modifiers: Qt.ShiftModifier, keys: ["viewProfile", "copyId"], header: "Ada" },
                { tag: "Shift+F10 on own name", row: 9, target: "authorName", key: Qt.Key_F10,
                  modifiers: Qt.ShiftModifier, keys: ["viewProfile", "copyId"], header: "Ada" },
                { tag: "Menu key on someone's name", row: 7, target: "authorName", key: Qt.Key_Menu,
                  modifiers: Qt.NoModifier, keys: ["viewProfile", "sendMessage", "copyId", "block"], header: "Bo" }
            ]
        }
        function test_keyboardOnAFocusedAuthor(data) {
            const list = makeList()
            list.forceActiveFocus()
            list.moveFocus(data.row)
            const row = list.itemAtIndex(data.row)
            const target = findChild(row, data.target)
            verify(target.visible)
            target.forceActiveFocus()
            verify(target.activeFocus)
            keyClick(data.key, data.modifiers)
            tryVerify(() => target.openMenu !== null && target.openMenu.opened)
            const menu = target.openMenu
            compare(shownKeys(menu), data.keys)
            compare(menu.displayName, data.header)
            // The message's own menu stays shut (it is made only when it first opens).
            verify(!menuOpened(list))
            keyClick(Qt.Key_Escape)
            tryVerify(() => target.openMenu === null)
            // The keyboard is back on the author.
            tryVerify(() => target.activeFocus)
        }

        // Tab from the focused message reaches its author's picture, then the name, then its actions.
        function test_tabReachesTheFocusedMessagesAuthor() {
            const list = makeList()
            list.forceActiveFocus()
            list.moveFocus(9)
            keyClick(Qt.Key_Tab)
            const row = list.itemAtIndex(9)
            tryVerify(() => findChild(row, "authorAvatar").activeFocus)
            keyClick(Qt.Key_Tab)
            tryVerify(() => findChild(row, "authorName").activeFocus)
            // Then on to the message's own actions, as before.
            keyClick(Qt.Key_Tab)
            tryVerify(() => findChild(row, "addReactionButton").activeFocus)
            // Authors of other messages are not in the way.
            compare(findChild(list.itemAtIndex(7), "authorName"), null)
        }

        function test_secondaryClickOnAnAuthorOpensThePersonMenuOnly() {
            const list = makeList()
            const row = list.itemAtIndex(7)
            // The header draws the name; a secondary click on it opens the person menu.
            const target = findChild(row, "header")
            for (const rect of [target.nameRect, target.avatarRect]) {
                mouseClick(target, rect.x + 4, rect.y + rect.height / 2, Qt.RightButton)
                tryVerify(() => target.openMenu !== null && target.openMenu.opened)
                compare(shownKeys(target.openMenu), ["viewProfile", "sendMessage", "copyId", "block"])
                compare(target.openMenu.displayName, "Bo")
                verify(!menuOpened(list))
                keyClick(Qt.Key_Escape)
                tryVerify(() => target.openMenu === null)
            }

            // Elsewhere on the row, the message's menu as before.
            mouseClick(row, row.width / 2, row.height - 4, Qt.RightButton)
            tryVerify(() => menuOpened(list))
            keyClick(Qt.Key_Escape)
        }
    }
}

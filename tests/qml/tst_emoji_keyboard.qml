import QtQuick
import QtTest
import Ostrel

// The emoji grid from the keyboard, and what the window says aloud.
Item {
    id: root
    width: 500
    height: 500

    EmojiPicker {
        id: picker
        width: 350
        height: 400
    }
    LiveAnnouncer {
        id: announcer
    }
    SignalSpy {
        id: picked
        target: picker
        signalName: "picked"
    }

    TestCase {
        name: "EmojiKeyboard"
        when: windowShown

        function init() {
            picked.clear()
            picker.reset()
            const search = findChild(picker, "emojiSearch")
            search.text = "face"
            tryVerify(() => findChild(picker, "emojiGrid").count > 2)
        }

        function test_keys_data() {
            return [
                { tag: "down enters the grid on the first result", keys: [Qt.Key_Down, Qt.Key_Return], index: 0 },
                { tag: "right moves along the row", keys: [Qt.Key_Down, Qt.Key_Right, Qt.Key_Return], index: 1 },
                { tag: "space picks too", keys: [Qt.Key_Down, Qt.Key_Right, Qt.Key_Right, Qt.Key_Space], index: 2 },
                { tag: "enter in the search takes the best match", keys: [Qt.Key_Return], index: 0 },
            ]
        }
        function test_keys(data) {
            const grid = findChild(picker, "emojiGrid")
            const expected = picker.emojiAt(data.index)
            verify(expected.length > 0)
            for (const key of data.keys)
                keyClick(key)
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], expected)
        }

        function test_upFromTheFirstRowGoesBackToTheSearch() {
            const grid = findChild(picker, "emojiGrid")
            keyClick(Qt.Key_Down)
            verify(grid.activeFocus)
            keyClick(Qt.Key_Up)
            verify(findChild(picker, "emojiSearch").activeFocus)
            compare(picked.count, 0)
        }

        function test_currentCellIsNamedAndMarked() {
            const grid = findChild(picker, "emojiGrid")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Right)
            const cell = grid.currentItem
            verify(cell.Accessible.name.length > 0)
            verify(cell.Accessible.name !== cell.modelData.emoji, "a name a listener understands, not the glyph")
            verify(cell.Accessible.selected)
        }
    }

    TestCase {
        name: "LiveAnnouncer"
        when: windowShown

        function test_sayShowsTheRightKindWithTheText_data() {
            return [
                { tag: "polite", urgent: false, item: "politeAnnouncement" },
                { tag: "urgent", urgent: true, item: "urgentAnnouncement" },
            ]
        }
        function test_sayShowsTheRightKindWithTheText(data) {
            const item = findChild(announcer, data.item)
            Announcer.say("  Connection   lost  ", data.urgent)
            verify(item.visible)
            compare(item.Accessible.name, "Connection lost")
            // The same words again are a new event: hidden and shown once more, still shown after.
            const spy = createTemporaryObject(spyComponent, root, { target: item, signalName: "visibleChanged" })
            Announcer.say("Connection lost", data.urgent)
            compare(spy.count, 2)
            verify(item.visible)
        }

        function test_nothingToSayChangesNothing() {
            const item = findChild(announcer, "politeAnnouncement")
            Announcer.say("first")
            Announcer.say("   ")
            compare(item.Accessible.name, "first")
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
}

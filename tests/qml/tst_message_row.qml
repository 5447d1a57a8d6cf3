import QtQuick
import QtTest
import Ostrel

// One message row while its message changes under it: what may follow the text (the failed-send
// line, a card, attachments, reactions) appears when the message gains it and goes when it loses it;
// those parts still raise the row's signals; the author's header is made for a group's first row only.
Item {
    id: root
    width: 600
    height: 400

    function json(extra) {
        const m = { id: "m1", channel_id: "c", author_id: "u-a", author_display_name: "Ada",
                    content: "plain words", created_at: new Date().toISOString() }
        for (const key in extra)
            m[key] = extra[key]
        return m
    }

    Component {
        id: previewComponent
        MessageListPreview {}
    }
    Component {
        id: groupingComponent
        MessageGroupingModel {}
    }
    Component {
        id: rowComponent
        MessageBubble { width: 600 }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "MessageRow"
        when: windowShown

        // A message value as the store hands it to a row.
        function messageValue(extra) {
            const preview = createTemporaryObject(previewComponent, root, { messages: [root.json(extra)] })
            const model = createTemporaryObject(groupingComponent, root, { messages: preview })
            return model.messageAt(0)
        }
        function makeRow(extra, grouped) {
            const row = createTemporaryObject(rowComponent, root, { message: messageValue(extra), grouped: grouped })
            verify(row !== null)
            return row
        }
        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }
        // Items under `item` that are drawn (visible all the way up, with a size) and match `wanted`.
        function shown(item, wanted) {
            if (!item || !item.visible)
                return 0
            let found = item.width > 0 && item.height > 0 && wanted(item) ? 1 : 0
            for (let i = 0; i < item.children.length; ++i)
                found += shown(item.children[i], wanted)
            return found
        }
        function named(name) { return item => item.objectName === name }
        function saying(text) { return item => item.text === text }

        function test_partsFollowTheMessage_data() {
            return [
                { tag: "reactions", wanted: named("reactionChip"), textStays: true,
                  extra: { reactions: [{ emoji: "🎉", count: 2, reacted: false, user_ids: ["u-b", "u-c"] }] } },
                { tag: "attachment", wanted: saying("notes.txt"), textStays: true,
                  extra: { attachments: [{ id: "a1", filename: "notes.txt", content_type: "text/plain",
                                           size_bytes: 2048, url: "http://files.test/notes.txt" }] } },
                { tag: "failed send", wanted: named("retryButton"), textStays: true,
                  extra: { is_failed: true, nonce: "n-1" } },
                { tag: "card", wanted: saying("CI passed"), textStays: false,
                  extra: { metadata: { kind: "event", event: "check_run", name: "CI", conclusion: "success" } } },
            ]
        }
        function test_partsFollowTheMessage(data) {
            const row = makeRow({}, false)
            const content = findChild(row, "messageContent")
            compare(shown(row, data.wanted), 0)
            verify(content.visible)
            // Rows are laid out when drawn.
            waitForRendering(row)
            const plainHeight = row.implicitHeight
            verify(plainHeight > content.height)

            row.message = messageValue(data.extra)
            tryCompare(row, "hasExtras", true)
            tryVerify(() => shown(row, data.wanted) === 1, 1000, "the part is drawn once")
            compare(content.visible, data.textStays)
            if (data.textStays)
                tryVerify(() => row.implicitHeight > plainHeight, 1000, "the row grows to hold the part")

            row.message = messageValue({})
            tryVerify(() => shown(row, data.wanted) === 0)
            verify(content.visible)
            tryCompare(row, "implicitHeight", plainHeight)
        }

        function test_partsRaiseTheRowsSignals() {
            const row = makeRow({ is_failed: true, nonce: "n-7",
                                  reactions: [{ emoji: "👍", count: 1, reacted: false, user_ids: ["u-b"] }] }, false)
            const retried = spy(row, "retryRequested")
            const toggled = spy(row, "reactionToggled")
            const addAsked = spy(row, "reactionPickerRequested")
            tryVerify(() => findChild(row, "retryButton") !== null && findChild(row, "reactionChip") !== null)
            mouseClick(findChild(row, "retryButton"))
            compare(retried.count, 1)
            compare(retried.signalArguments[0][0], "n-7")
            mouseClick(findChild(row, "reactionChip"))
            compare(toggled.count, 1)
            compare(toggled.signalArguments[0][0], "👍")
            // The "+" chip after the reactions asks for the picker at the bar.
            const chip = findChild(row, "reactionChip")
            mouseClick(chip.parent, chip.x + chip.width + 4 + 16, chip.y + 12)
            compare(addAsked.count, 1)
            verify(addAsked.signalArguments[0][0] !== null)
        }

        function test_headerOnlyOnAGroupsFirstRow() {
            const row = makeRow({}, true)
            compare(shown(row, named("header")), 0)
            const content = findChild(row, "messageContent")
            row.grouped = false
            tryVerify(() => findChild(row, "header") !== null)
            const header = findChild(row, "header")
            // The text starts under the header's line, not over it.
            tryVerify(() => header.height > 0)
            tryVerify(() => header.mapToItem(row, 0, header.lineHeight).y <= content.mapToItem(row, 0, 0).y)
            compare(shown(row, named("header")), 1)
            compare(header.name, "Ada")
            verify(header.timestamp.startsWith("Today at "), header.timestamp)
            verify(!header.edited)
            // The keyboard's stops on the author exist only on the row with the keyboard's focus.
            compare(findChild(row, "authorName"), null)
            row.focused = true
            tryVerify(() => shown(row, named("authorName")) === 1 && shown(row, named("authorAvatar")) === 1)
            const name = findChild(row, "authorName")
            compare(name.width, header.nameRect.width)
            verify(name.activeFocusOnTab)
            row.focused = false
            verify(!findChild(row, "authorName").activeFocusOnTab)
            // The clock of a grouped row is in its gutter only while pointed at.
            row.grouped = true
            compare(shown(row, named("gutterClock")), 0)
            mouseMove(row, row.width / 2, row.height / 2)
            tryVerify(() => shown(row, named("gutterClock")) === 1)
            mouseMove(root, root.width - 1, root.height - 1)
        }

        // The text is one drawn item: a drag selects across its blocks, one message's selection at
        // a time, and a click without a drag selects nothing.
        function test_dragSelectsAcrossBlocks() {
            const first = makeRow({ content: "first paragraph\n\n- second words" }, true)
            const other = makeRow({ id: "m2", content: "other text" }, true)
            other.y = 200
            waitForRendering(first)
            const content = findChild(first, "messageContent")
            const otherContent = findChild(other, "messageContent")
            mouseDrag(otherContent, 2, 8, 30, 0)
            verify(otherContent.selectedText.length > 0)

            mousePress(content, 1, 8)
            mouseMove(content, content.width - 1, content.height - 4)
            mouseRelease(content, content.width - 1, content.height - 4)
            compare(content.selectedText, "first paragraph\nsecond words")
            compare(otherContent.selectedText, "", "the earlier selection is cleared")
            mouseClick(content, 10, 8)
            compare(content.selectedText, "")
            mouseMove(root, root.width - 1, root.height - 1)
        }

        // An image keeps a placeholder's room while it loads; once its size is known it takes its
        // own shape (at most 400 wide) and the row grows to hold it.
        function test_imageTakesItsShapeOnceLoaded() {
            const row = makeRow({ content: "look\n\n![cat](https://cdn.invalid/cat.png)\n\nafter" }, true)
            const content = findChild(row, "messageContent")
            compare(content.imageCount, 1)
            compare(content.imageSlots[0].url, "https://cdn.invalid/cat.png")
            compare(content.imageSlots[0].height, 120)
            waitForRendering(row)
            const before = row.implicitHeight
            content.setImageSize(0, 1000, 600)
            compare(content.imageSlots[0].width, 400)
            compare(content.imageSlots[0].height, 240)
            tryCompare(row, "implicitHeight", before + 120)
            // The placed image follows its room.
            let placed = null
            for (let i = 0; i < content.children.length; ++i)
                if (content.children[i].url === "https://cdn.invalid/cat.png")
                    placed = content.children[i]
            verify(placed !== null)
            compare(placed.width, 400)
            compare(placed.y, content.imageSlots[0].y)
        }
    }
}

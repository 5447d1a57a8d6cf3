import QtQuick
import QtTest
import Ostrel

// The channel list of a server as the user folds it, while the tree is reloaded underneath (every
// channel event on the server reloads the whole tree).
Item {
    id: root
    width: 300
    height: 600

    function channel(id, category) {
        return { id: id, server_id: "s1", name: id, type: "text", category_id: category,
                 created_at: "2025-01-02T03:04:05.000Z" }
    }
    function tree(textChannels, voiceChannels) {
        return [
            { id: "k1", server_id: "s1", name: "Text Channels", channels: textChannels.map(c => root.channel(c, "k1")) },
            { id: "k2", server_id: "s1", name: "Voice Channels", channels: voiceChannels.map(c => root.channel(c, "k2")) }
        ]
    }

    Component {
        id: panelComponent
        ChannelListPanel {
            width: 300
            height: 600
        }
    }

    TestCase {
        name: "ChannelTree"
        when: windowShown

        function rowOf(panel, name) {
            return findChild(panel, name)
        }

        function test_foldedCategoryStaysFoldedAcrossReloads() {
            const panel = createTemporaryObject(panelComponent, root, { givenCategories: root.tree(["general", "random"], ["lounge"]) })
            tryVerify(() => rowOf(panel, "channelRow-lounge") !== null)
            const kept = rowOf(panel, "channelRow-general")
            verify(kept)

            // Fold "Voice Channels" by its header.
            const header = findChild(rowOf(panel, "categoryRow-k2"), "categoryHeader")
            mouseClick(header)
            tryVerify(() => rowOf(panel, "channelRow-lounge") === null)

            // A channel event: the tree comes back with a new channel in each category.
            panel.givenCategories = root.tree(["general", "random", "news"], ["lounge", "stage"])
            tryVerify(() => rowOf(panel, "channelRow-news") !== null)
            wait(200)
            compare(rowOf(panel, "channelRow-lounge"), null)
            compare(rowOf(panel, "channelRow-stage"), null)
            // The rows that were there are the same rows (hover and animations live in them).
            compare(rowOf(panel, "channelRow-general"), kept)

            // Unfolded again, the category shows everything it now has.
            mouseClick(findChild(rowOf(panel, "categoryRow-k2"), "categoryHeader"))
            tryVerify(() => rowOf(panel, "channelRow-stage") !== null)
            verify(rowOf(panel, "channelRow-lounge") !== null)
        }
    }
}

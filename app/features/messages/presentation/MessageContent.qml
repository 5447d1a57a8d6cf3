import QtQuick
import Ostrel

// A message's Markdown, block by block, parsed once per (message id, content).
Column {
    id: content
    property string messageId
    property string text
    readonly property var blocks: MessageView.blocks(messageId, text)
    spacing: 4

    Repeater {
        model: content.blocks
        MarkdownBlockView {
            required property var modelData
            width: parent ? parent.width : 0
            block: modelData
        }
    }
}

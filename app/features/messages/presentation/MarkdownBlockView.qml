import QtQuick
import Ostrel

// One block of a message: text, heading, quote, list item, code, table, rule or image. Quotes and
// list items are indented by their depth; quoted blocks sit on the raised surface with an accent bar.
// A block at the left edge outside any quote, the common case, is its part alone, with no frame
// around it.
Loader {
    id: view
    property var block
    readonly property string kind: block ? block.kind : "paragraph"
    readonly property int quoteDepth: block ? block.quoteDepth : 0
    readonly property int listDepth: block ? block.listDepth : 0
    readonly property real indent: quoteDepth * 12 + Math.max(0, listDepth - (kind === "listItem" ? 1 : 0)) * 20
                                   + (kind !== "listItem" && listDepth > 0 ? 20 : 0)
    readonly property bool framed: kind === "rule" || quoteDepth > 0 || indent > 0
    readonly property Component part: {
        switch (kind) {
        case "rule": return null
        case "code": return codeBlock
        case "table": return tableBlock
        case "image": return imageBlock
        case "listItem": return listItem
        default: return textBlock
        }
    }

    sourceComponent: framed ? framedBlock : part
    // A loaded part cannot see this view: what it shows is handed to it once it is made. A view
    // keeps its block for its whole life (a changed message makes new views).
    onLoaded: {
        item.block = block
        if (framed) {
            item.quoteDepth = quoteDepth
            item.indent = indent
            item.rule = kind === "rule"
            item.part = part
        }
    }

    Component { id: textBlock; MarkdownTextBlock {} }
    Component { id: listItem; MarkdownListItem {} }
    Component { id: codeBlock; MarkdownCodeBlock {} }
    Component { id: tableBlock; MarkdownTable {} }
    Component { id: imageBlock; MarkdownImage {} }
    Component { id: framedBlock; MarkdownBlockFrame {} }
}

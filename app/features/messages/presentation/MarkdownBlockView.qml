import QtQuick
import Ostrel

// One block of a message: text, heading, quote, list item, code, table, rule or image. Quotes and
// list items are indented by their depth; quoted blocks sit on the raised surface with an accent bar.
Item {
    id: view
    property var block
    readonly property string kind: block ? block.kind : "paragraph"
    readonly property int quoteDepth: block ? block.quoteDepth : 0
    readonly property int listDepth: block ? block.listDepth : 0
    readonly property real indent: quoteDepth * 12 + Math.max(0, listDepth - (kind === "listItem" ? 1 : 0)) * 20
                                   + (kind !== "listItem" && listDepth > 0 ? 20 : 0)

    implicitHeight: (kind === "rule" ? 9 : loader.implicitHeight) + (quoteDepth > 0 ? 8 : 0)

    Rectangle {
        visible: view.quoteDepth > 0
        anchors.fill: parent
        color: AppTheme.colors.surfaceRaised
        Rectangle {
            width: 4
            height: parent.height
            color: AppTheme.colors.accent
        }
    }

    Rectangle {
        visible: view.kind === "rule"
        y: 4
        width: parent.width
        height: 1
        color: AppTheme.colors.border
    }

    Loader {
        id: loader
        x: view.indent + (view.quoteDepth > 0 ? 4 : 0)
        y: view.quoteDepth > 0 ? 4 : 0
        width: view.width - x
        active: view.kind !== "rule"
        sourceComponent: {
            switch (view.kind) {
            case "code": return codeBlock
            case "table": return tableBlock
            case "image": return imageBlock
            case "listItem": return listItem
            default: return textBlock
            }
        }
    }
    Binding { target: loader.item; property: "block"; value: view.block; when: loader.item !== null }

    Component { id: textBlock; MarkdownTextBlock {} }
    Component { id: listItem; MarkdownListItem {} }
    Component { id: codeBlock; MarkdownCodeBlock {} }
    Component { id: tableBlock; MarkdownTable {} }
    Component { id: imageBlock; MarkdownImage {} }
}

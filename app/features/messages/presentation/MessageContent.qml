import QtQuick
import Ostrel

// A message's Markdown, parsed once per (message id, content) and drawn by one item; the images it
// shows are placed over the room it keeps for them.
MarkdownView {
    id: view
    onLinkActivated: link => MessageView.openLink(link)

    Repeater {
        model: view.imageCount
        MarkdownImage {
            required property int index
            // A repeated item sits in the view it repeats for.
            readonly property MarkdownView owner: parent as MarkdownView
            readonly property var slot: owner && owner.imageSlots.length > index ? owner.imageSlots[index] : ({})
            x: slot.x
            y: slot.y
            width: slot.width
            url: slot.url
            alt: slot.alt
            onNaturalSizeChanged: if (owner) owner.setImageSize(index, naturalSize.width, naturalSize.height)
        }
    }
}

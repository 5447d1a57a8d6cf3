import QtQuick
import Ostrel

// A message's attachments in order: images inline (when embedding is on), other files as a row with
// a paper clip, the name and the size.
Column {
    id: list
    property var attachments: []
    property bool autoEmbedImages: true
    property int imageEmbedWidth: 400
    spacing: 4

    Repeater {
        model: list.attachments.map(a => ({
            attachment: a,
            embedded: list.autoEmbedImages && MessageView.isImage(a.contentType),
            drawn: MessageView.imageSize(a.width, a.height, list.imageEmbedWidth)
        }))
        AttachmentView {
            required property var modelData
            attachment: modelData.attachment
            embedded: modelData.embedded
            drawnSize: modelData.drawn
        }
    }
}

import QtQuick
import Ostrel

// An image of the Markdown, loaded from its address and shown inline, at most 400 wide.
Item {
    id: image
    property var block
    readonly property real maxWidth: Math.min(width, 400)
    implicitHeight: picture.status === Image.Ready ? picture.height : 120

    Rectangle {
        visible: picture.status !== Image.Ready
        width: Math.min(image.maxWidth, 240)
        height: 120
        radius: 6
        color: AppTheme.colors.surfaceHigh
        MaterialIcon {
            anchors.centerIn: parent
            name: picture.status === Image.Error ? "broken_image" : "image"
            size: 24
            color: AppTheme.colors.textMuted
        }
    }
    Image {
        id: picture
        source: image.block ? image.block.url : ""
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectFit
        width: Math.min(image.maxWidth, sourceSize.width)
        height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
        visible: status === Image.Ready
        Accessible.role: Accessible.Graphic
        Accessible.name: image.block ? image.block.alt : ""
    }
}

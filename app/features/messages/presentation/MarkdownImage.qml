import QtQuick
import Ostrel

// An image of the Markdown, loaded from its address and shown inline in the room its message keeps
// for it; a placeholder while it loads or when it fails.
Item {
    id: image
    property string url
    property string alt
    // The picture's own size once it has loaded, else empty: its message sizes the room from it.
    readonly property size naturalSize: picture.status === Image.Ready ? picture.sourceSize : Qt.size(0, 0)
    height: picture.status === Image.Ready ? picture.height : 120

    Rectangle {
        visible: picture.status !== Image.Ready
        anchors.fill: parent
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
        source: image.url
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectFit
        width: image.width
        height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
        visible: status === Image.Ready
        Accessible.role: Accessible.Graphic
        Accessible.name: image.alt
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// The frame every sign-in screen shares: a centred column at most 400 wide with 24 of padding,
// scrolling vertically when the window is too low for it, topped by the product mark on request.
Flickable {
    id: page
    default property alias content: column.data
    property bool showLogo: false

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, frame.height)
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: AppScrollBar {}

    Item {
        id: frame
        width: Math.min(400, page.width)
        height: column.implicitHeight + 48
        x: (page.width - width) / 2
        y: Math.max(0, (page.height - height) / 2)

        Column {
            id: column
            x: 24
            y: 24
            width: frame.width - 48
            spacing: 16

            KorvaLogo {
                visible: page.showLogo
                anchors.horizontalCenter: parent.horizontalCenter
                bottomPadding: 8
            }
        }
    }
}

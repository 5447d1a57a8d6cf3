import QtQuick
import Ostrel

// One attachment: the picture with rounded corners, cropped to cover, or a file row (`FileAttachment`)
// with a paper clip, the file name and its size.
Item {
    id: view
    property var attachment
    property bool embedded: false
    property size drawnSize: Qt.size(0, 0)

    implicitWidth: embedded ? drawnSize.width : fileRow.implicitWidth
    implicitHeight: embedded ? drawnSize.height : fileRow.implicitHeight
    Accessible.role: embedded ? Accessible.Graphic : Accessible.StaticText
    Accessible.name: attachment ? attachment.filename + (embedded ? "" : ", " + MessageView.fileSize(attachment.sizeBytes)) : ""

    Rectangle {
        visible: view.embedded && picture.status !== Image.Ready
        anchors.fill: parent
        radius: 6
        color: AppTheme.colors.surfaceHigh
    }
    Image {
        id: picture
        visible: view.embedded
        anchors.fill: parent
        source: view.embedded && view.attachment ? view.attachment.url : ""
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: view.drawnSize.width * 2
        clip: true
    }
    // Rounds the picture's corners by covering them with the page colour.
    Rectangle {
        visible: view.embedded
        anchors.fill: parent
        anchors.margins: -2
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: AppTheme.colors.bg
    }

    Rectangle {
        id: fileRow
        visible: !view.embedded
        implicitWidth: Math.min(row.implicitWidth + 20, 420)
        implicitHeight: 36
        radius: 6
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        Row {
            id: row
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            MaterialIcon { name: "attach_file"; size: 16; anchors.verticalCenter: parent.verticalCenter }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: view.attachment ? view.attachment.filename : ""
                textStyle: AppTypography.bodyMedium
                lineHeight: 1
                elide: Text.ElideMiddle
                width: Math.min(implicitWidth, 300)
            }
            AppText {
                objectName: "fileSize"
                anchors.verticalCenter: parent.verticalCenter
                text: view.attachment ? MessageView.fileSize(view.attachment.sizeBytes) : ""
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textMuted
                lineHeight: 1
            }
        }
    }
}

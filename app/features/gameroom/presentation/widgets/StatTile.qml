import QtQuick
import Ostrel

// One number of the overview: the value, its label and, when known, the service it came from.
Rectangle {
    id: tile
    property string label
    property string value
    property string source
    property color valueColor: AppTheme.colors.text
    implicitWidth: 118
    implicitHeight: column.implicitHeight + 20
    radius: 8
    color: AppTheme.colors.surfaceRaised
    border.color: AppTheme.colors.border
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 2
        AppText {
            width: parent.width
            text: tile.value
            font.pixelSize: 20
            font.weight: Font.ExtraBold
            color: tile.valueColor
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        GameCaption { width: parent.width; text: tile.label }
        GameCaption {
            width: parent.width
            visible: tile.source !== "" && tile.source !== "none"
            text: tile.source
        }
    }
}

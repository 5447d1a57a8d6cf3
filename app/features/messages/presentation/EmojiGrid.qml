import QtQuick
import QtQuick.Templates as T
import Ostrel

// Emoji buttons in rows of eight.
Grid {
    id: grid
    property var emoji: []
    signal chosen(int index)
    columns: 8

    Repeater {
        model: grid.emoji
        onItemAdded: (index, item) => (item as T.AbstractButton).clicked.connect(() => grid.chosen(index))
        T.AbstractButton {
            id: cell
            required property string modelData
            width: 32
            height: 32
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: modelData
            contentItem: Text {
                text: cell.modelData
                textFormat: Text.PlainText
                font.family: AppTypography.emojiFamily
                font.pixelSize: 20
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 4
                color: cell.hovered || cell.visualFocus ? AppTheme.colors.hover : "transparent"
            }
        }
    }
}

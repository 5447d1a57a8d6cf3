import QtQuick
import Ostrel

// A table: a header row on the raised surface, cells aligned as their column says.
Rectangle {
    id: table
    property var block
    readonly property int columns: block ? block.columnCount : 0
    readonly property var cells: {
        const list = []
        if (!block)
            return list
        for (let r = 0; r < block.rowCount; ++r)
            for (let c = 0; c < block.columnCount; ++c)
                list.push({ html: block.cellHtml(r, c, AppTheme.colors.accent, AppTheme.colors.surfaceHigh),
                            header: r === 0, alignment: block.alignment(c) })
        return list
    }
    implicitWidth: grid.implicitWidth + 2
    implicitHeight: grid.implicitHeight + 2
    color: "transparent"

    Rectangle {
        width: Math.min(table.implicitWidth, table.width)
        height: table.implicitHeight
        color: "transparent"
        border.color: AppTheme.colors.border
        radius: 4
    }

    Grid {
        id: grid
        x: 1
        y: 1
        columns: Math.max(1, table.columns)
        Repeater {
            model: table.cells
            Rectangle {
                id: cell
                required property var modelData
                implicitWidth: Math.min(cellText.implicitWidth, 280) + 16
                implicitHeight: cellText.implicitHeight + 8
                color: modelData.header ? AppTheme.colors.surfaceRaised : "transparent"
                border.color: AppTheme.colors.border
                border.width: 0.5
                MarkdownText {
                    id: cellText
                    x: 8
                    y: 4
                    width: cell.width - 16
                    html: cell.modelData.html
                    horizontalAlignment: cell.modelData.alignment === Qt.AlignRight ? TextEdit.AlignRight
                                       : cell.modelData.alignment === Qt.AlignHCenter ? TextEdit.AlignHCenter
                                       : TextEdit.AlignLeft
                    font.weight: cell.modelData.header ? Font.DemiBold : Font.Normal
                }
            }
        }
    }
}

import QtQuick
import Ostrel

// A list item: its bullet, number or task box on the first line's baseline, then the text.
Item {
    id: item
    property var block
    implicitHeight: itemText.implicitHeight

    AppText {
        width: 20
        // On the first line's baseline.
        y: itemText.y + itemText.positionToRectangle(0).y + itemText.positionToRectangle(0).height * 0.8 - baselineOffset
        text: !item.block ? "" : item.block.task === "done" ? "☑" : item.block.task === "open" ? "☐"
            : item.block.ordered ? item.block.number + "." : "•"
        color: AppTheme.colors.textSecondary
    }
    MarkdownText {
        id: itemText
        x: 20
        width: parent.width - 20
        html: item.block ? item.block.html(AppTheme.colors.accent, AppTheme.colors.surfaceHigh) : ""
        font.strikeout: item.block ? item.block.task === "done" : false
    }
}

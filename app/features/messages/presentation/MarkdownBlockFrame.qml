import QtQuick
import Ostrel

// The frame of a block that is not at the left edge: a rule across the block, or the raised surface
// and accent bar of a quote and the indent of a list, around the block's part.
Item {
    id: frame
    property var block
    property Component part: null
    property int quoteDepth: 0
    property real indent: 0
    property bool rule: false

    implicitHeight: (rule ? 9 : inner.implicitHeight) + (quoteDepth > 0 ? 8 : 0)

    Rectangle {
        visible: frame.quoteDepth > 0
        anchors.fill: parent
        color: AppTheme.colors.surfaceRaised
        Rectangle {
            width: 4
            height: parent.height
            color: AppTheme.colors.accent
        }
    }
    Rectangle {
        visible: frame.rule
        y: 4
        width: parent.width
        height: 1
        color: AppTheme.colors.border
    }
    Loader {
        id: inner
        x: frame.indent + (frame.quoteDepth > 0 ? 4 : 0)
        y: frame.quoteDepth > 0 ? 4 : 0
        width: frame.width - x
        active: !frame.rule
        sourceComponent: frame.part
        onLoaded: item.block = frame.block
    }
}

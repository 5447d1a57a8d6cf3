import QtQuick
import Ostrel

// A row of mutually exclusive choices. It holds no value of its own: clicking a segment asks for its
// value through changeRequested, the current one included. `options` is a list of SegmentOption
// objects: { value, label, color (optional dot colour) }.
Rectangle {
    id: control
    property var options: []
    property var value
    signal changeRequested(var value)

    // One entry per option, carrying what its segment draws and does.
    readonly property var entries: {
        const list = []
        const all = options || []
        for (let i = 0; i < all.length; ++i) {
            const option = all[i]
            list.push({ label: String(option.label), dot: option.color === undefined ? null : option.color,
                        current: DesktopSelectRules.sameValue(option.value, control.value),
                        first: i === 0, last: i === all.length - 1,
                        choose: () => control.changeRequested(option.value) })
        }
        return list
    }

    implicitWidth: row.implicitWidth + 2
    implicitHeight: 28
    radius: 6
    color: "transparent"
    border.color: AppTheme.colors.border

    Row {
        id: row
        x: 1
        y: 1
        height: parent.height - 2

        Repeater {
            model: control.entries
            delegate: Segment {}
        }
    }

    component Segment: Item {
        id: segment
        required property var modelData
        required property int index

        objectName: "segment" + index
        width: content.implicitWidth + 24 + (modelData.last ? 0 : 1)
        height: parent ? parent.height : 26
        Accessible.role: Accessible.Button
        Accessible.name: modelData.label
        Accessible.checkable: true
        Accessible.checked: modelData.current
        Accessible.onPressAction: segment.modelData.choose()

        // The fill, cut so that only the control's outer corners are rounded.
        Item {
            width: parent.width - (segment.modelData.last ? 0 : 1)
            height: parent.height
            clip: true
            Rectangle {
                x: segment.modelData.first ? 0 : -8
                width: parent.width + (segment.modelData.first ? 0 : 8) + (segment.modelData.last ? 0 : 8)
                height: parent.height
                radius: 5
                color: segment.modelData.current ? AppTheme.colors.selected
                                                 : (mouse.containsMouse ? AppTheme.colors.hover : "transparent")
                Behavior on color {
                    enabled: Motion.duration > 0
                    ColorAnimation { duration: Motion.duration; easing.type: Motion.easing }
                }
            }
        }

        Row {
            id: content
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Rectangle {
                visible: segment.modelData.dot !== null
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: visible ? segment.modelData.dot : "transparent"
            }
            Text {
                // The small body style, set semi-bold for the current segment.
                anchors.verticalCenter: parent.verticalCenter
                text: segment.modelData.label
                textFormat: Text.PlainText
                font.family: AppTypography.bodySmall.font.family
                font.pixelSize: AppTypography.bodySmall.font.pixelSize
                font.weight: segment.modelData.current ? Font.DemiBold : Font.Normal
                color: segment.modelData.current ? AppTheme.colors.text : AppTheme.colors.textSecondary
            }
        }

        Rectangle {
            // Separator to the next segment.
            visible: !segment.modelData.last
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: AppTheme.colors.border
        }

        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: segment.modelData.choose()
        }
    }
}

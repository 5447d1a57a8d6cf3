import QtQuick
import Ostrel

// Ten placeholder rows drawn from the bottom while the history loads.
Item {
    id: skeleton
    clip: true
    Accessible.role: Accessible.Animation
    Accessible.name: "Loading messages"

    Column {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 8 }
        spacing: 0
        Repeater {
            model: 10
            Item {
                id: placeholder
                required property int index
                width: parent ? parent.width : 0
                height: 56
                Rectangle { x: 16; y: 10; width: 36; height: 36; radius: 18; color: AppTheme.colors.surfaceHigh }
                Rectangle { x: 68; y: 14; width: 90 + (placeholder.index * 37) % 80; height: 10; radius: 4; color: AppTheme.colors.surfaceHigh }
                Rectangle { x: 68; y: 32; width: Math.min(placeholder.width - 100, 180 + (placeholder.index * 71) % 260); height: 10; radius: 4; color: AppTheme.colors.surfaceHigh }
            }
        }
    }
}

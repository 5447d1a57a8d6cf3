import QtQuick
import Ostrel

// The "Voice & audio" dialog during a microphone test (run with --voice-demo).
Item {
    width: 900
    height: 760
    Rectangle { anchors.fill: parent; color: AppTheme.colors.bg }
    AudioSettingsDialog {
        id: dialog
    }
    // Opened once the item is in the window; the test starts when the device lists are there.
    Timer {
        interval: 50
        running: true
        onTriggered: dialog.open()
    }
    Timer {
        interval: 400
        running: true
        onTriggered: {
            const found = preview_find(dialog.contentItem, "micTestButton")
            if (found)
                found.clicked()
        }
    }
    function preview_find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = preview_find(item.children[i], name)
            if (hit)
                return hit
        }
        return null
    }
}

import QtQuick
import Ostrel

// The roster's shape while it loads.
Column {
    spacing: 14
    Accessible.role: Accessible.StaticText
    Accessible.name: "Loading the game room"
    Bone { width: 140; height: 14 }
    Repeater {
        model: 4
        delegate: Row {
            spacing: 10
            width: parent ? parent.width : 0
            Rectangle { width: 32; height: 32; radius: 16; color: AppTheme.colors.surfaceHigh }
            Bone { width: Math.max(0, parent.width - 32 - 60 - 20); height: 12; anchors.verticalCenter: parent.verticalCenter }
            Bone { width: 60; height: 12; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}

import QtQuick
import Ostrel

// The detail pane's shape while it loads.
Column {
    spacing: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: "Loading the player"
    Row {
        width: parent ? parent.width : 0
        spacing: 12
        Rectangle { width: 64; height: 64; radius: 32; color: AppTheme.colors.surfaceHigh }
        Bone { width: Math.max(0, parent.width - 76); height: 18; anchors.verticalCenter: parent.verticalCenter }
    }
    Bone { width: 120; height: 12 }
    Bone { width: parent ? parent.width : 0; height: 56 }
    Bone { width: 90; height: 12 }
    Bone { width: parent ? parent.width : 0; height: 80 }
}

import QtQuick
import Ostrel

// The thin level bar of one's own microphone row.
Rectangle {
    id: bar
    property real level: 0
    property bool muted: false
    readonly property real shown: VoiceRules.levelBarValue(level, muted)

    implicitWidth: 120
    implicitHeight: 4
    radius: 2
    color: AppTheme.colors.surfaceHigh
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Microphone level"
    Accessible.ignored: !visible

    Rectangle {
        objectName: "levelFill"
        width: parent.width * bar.shown
        height: parent.height
        radius: 2
        color: bar.shown > 0.7 ? "#f28c28" : AppTheme.colors.statusOnline
    }
}

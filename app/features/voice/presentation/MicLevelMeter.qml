pragma ComponentBehavior: Bound
import QtQuick
import Ostrel

// The microphone test's meter: 30 segments, green, then the warning colour, then the danger colour.
Item {
    id: meter
    property real level: 0
    readonly property int lit: VoiceRules.micMeterLitSegments(level)

    implicitWidth: 160
    implicitHeight: 10
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Microphone level"
    Accessible.ignored: !visible

    Row {
        anchors.fill: parent
        spacing: 1
        Repeater {
            model: 30
            Rectangle {
                required property int index
                readonly property string tone: VoiceRules.micMeterSegmentTone(index)
                // Whole pixels: a fractional width lets the renderer swallow some of the gaps.
                width: Math.floor((meter.width - 29) / 30)
                height: meter.height
                radius: 1
                color: index >= meter.lit ? AppTheme.colors.surfaceHigh
                     : tone === "danger" ? AppTheme.colors.danger
                     : tone === "warning" ? AppTheme.colors.warning
                     : AppTheme.colors.statusOnline
                Behavior on color { ColorAnimation { duration: Motion.duration } }
            }
        }
    }
}

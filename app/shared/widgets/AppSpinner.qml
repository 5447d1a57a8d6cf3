import QtQuick
import Ostrel

// A small indeterminate spinner: a three-quarter ring that turns.
Item {
    id: spinner
    property color color: AppTheme.colors.accent
    property real size: 14
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Animation
    // Qt keeps hidden items in the accessibility tree; a screen reader must not find them.
    Accessible.ignored: !visible
    Accessible.name: "Loading"

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = Math.max(1.5, spinner.size / 8)
            ctx.strokeStyle = spinner.color
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - ctx.lineWidth, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 800
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
    onColorChanged: ring.requestPaint()
}

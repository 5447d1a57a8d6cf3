import QtQuick
import Ostrel

// Who is typing: three pulsing dots and the names in italics.
Item {
    id: indicator
    property var names: []
    implicitHeight: 22
    visible: names.length > 0

    // The phase of the 1-second cycle, 0..1.
    property real phase: 0
    NumberAnimation {
        target: indicator
        property: "phase"
        from: 0
        to: 1
        duration: 1000
        loops: Animation.Infinite
        running: indicator.visible && Motion.duration > 0
    }

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Row {
            spacing: 3
            anchors.verticalCenter: parent.verticalCenter
            Rectangle { width: 5; height: 5; radius: 2.5; color: AppTheme.colors.textMuted; opacity: MessageView.typingDotOpacity(indicator.phase, 0) }
            Rectangle { width: 5; height: 5; radius: 2.5; color: AppTheme.colors.textMuted; opacity: MessageView.typingDotOpacity(indicator.phase, 1) }
            Rectangle { width: 5; height: 5; radius: 2.5; color: AppTheme.colors.textMuted; opacity: MessageView.typingDotOpacity(indicator.phase, 2) }
        }
        AppText {
            objectName: "typingText"
            anchors.verticalCenter: parent.verticalCenter
            text: MessageView.typingText(indicator.names)
            textStyle: AppTypography.bodySmall
            font.italic: true
            lineHeight: 1
        }
    }
}

import QtQuick
import Ostrel

// The screen-share quality selectors as the voice settings show them, and the brightness control
// opened over a dimmed share (run with --voice-demo --share-demo bob and, for the dimmer,
// --pref screen_share_brightness=0.7).
Item {
    id: preview
    width: 720
    height: 420

    Rectangle { anchors.fill: parent; color: AppTheme.colors.bg }

    Column {
        anchors { fill: parent; margins: 24 }
        spacing: 20

        Rectangle {
            width: parent.width
            height: 64
            radius: 10
            color: AppTheme.colors.surface
            border.color: AppTheme.colors.border
            Column {
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                spacing: 2
                AppText { text: "Quality"; textStyle: AppTypography.bodyMedium; lineHeight: 1 }
                AppText {
                    text: VoiceModule.settings.qualityLabel
                    textStyle: AppTypography.bodySmall
                    lineHeight: 1
                    color: AppTheme.colors.textSecondary
                }
            }
            ScreenShareQualityControls {
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            }
        }

        Rectangle {
            width: parent.width
            height: 290
            radius: 10
            color: "black"
            clip: true
            ScreenShareVideo {
                anchors { fill: parent; margins: 2 }
                trackSid: "TR_share"
            }
            ScreenShareBrightnessControl {
                anchors { top: parent.top; right: parent.right; margins: 10 }
                expanded: true
            }
        }
    }
}

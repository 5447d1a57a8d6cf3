import QtQuick
import Ostrel

// The running voice session at the bottom of the channel list: speaking dot, channel, and mute,
// deafen and disconnect. Takes no room while no session runs.
Rectangle {
    id: bar
    readonly property VoiceSessionNotifier session: VoiceModule.session
    readonly property bool shown: session !== null && session.connected && session.channelId !== ""
    readonly property bool speaking: shown && !session.muted && VoiceRules.isSpeaking(session.audioLevel)

    objectName: "voiceStatusBar"
    visible: shown
    implicitHeight: shown ? 52 : 0
    color: AppTheme.colors.surfaceRaised
    Accessible.role: Accessible.Grouping
    Accessible.name: "Voice connection"
    Accessible.ignored: !visible

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: AppTheme.colors.border
    }

    Rectangle {
        id: dot
        objectName: "speakingDot"
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
        width: bar.speaking ? 10 : 8
        height: width
        radius: width / 2
        color: bar.speaking ? AppTheme.colors.statusOnline
                            : Qt.rgba(AppTheme.colors.statusOnline.r, AppTheme.colors.statusOnline.g,
                                      AppTheme.colors.statusOnline.b, 0.45)
        Behavior on width { NumberAnimation { duration: Motion.duration > 0 ? 120 : 0 } }
        Behavior on color { ColorAnimation { duration: Motion.duration > 0 ? 120 : 0 } }
        // The glow while speaking.
        Rectangle {
            anchors.centerIn: parent
            width: parent.width + 8
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 3
            border.color: Qt.rgba(AppTheme.colors.statusOnline.r, AppTheme.colors.statusOnline.g,
                                  AppTheme.colors.statusOnline.b, 0.3)
            visible: bar.speaking
        }
    }

    Column {
        anchors { left: dot.right; leftMargin: 10; right: buttons.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        AppText {
            width: parent.width
            objectName: "voiceStatusTitle"
            text: bar.speaking ? "Speaking" : "Voice Connected"
            textStyle: AppTypography.labelMedium
            lineHeight: 1
            color: AppTheme.colors.statusOnline
            elide: Text.ElideRight
        }
        AppText {
            width: parent.width
            text: bar.shown ? bar.session.channelName : ""
            textStyle: AppTypography.bodySmall
            lineHeight: 1
            color: AppTheme.colors.textSecondary
            elide: Text.ElideRight
        }
    }

    Row {
        id: buttons
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 2
        VoiceIconButton {
            objectName: "statusMute"
            iconName: bar.shown && bar.session.muted ? "mic_off" : "mic"
            tip: bar.shown && bar.session.muted ? "Unmute" : "Mute"
            tint: bar.shown && bar.session.muted ? AppTheme.colors.danger : AppTheme.colors.textSecondary
            onClicked: VoiceModule.toggleMute()
        }
        VoiceIconButton {
            objectName: "statusDeafen"
            iconName: bar.shown && bar.session.deafened ? "headset_off" : "headset"
            tip: bar.shown && bar.session.deafened ? "Undeafen" : "Deafen"
            tint: bar.shown && bar.session.deafened ? AppTheme.colors.danger : AppTheme.colors.textSecondary
            onClicked: VoiceModule.toggleDeafen()
        }
        VoiceIconButton {
            objectName: "statusDisconnect"
            iconName: "call_end"
            tip: "Disconnect"
            tint: AppTheme.colors.danger
            onClicked: VoiceModule.disconnect()
        }
    }
}

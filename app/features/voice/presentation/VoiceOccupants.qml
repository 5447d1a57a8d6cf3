pragma ComponentBehavior: Bound
import QtQuick
import Ostrel

// The people in one voice channel, under its tile in the channel list, with a ring on whoever speaks.
Column {
    id: occupants
    property string channelId
    readonly property var users: handle.users
    readonly property VoiceSessionNotifier session: VoiceModule.session
    readonly property var speakers: session ? session.activeSpeakers : []

    objectName: "voiceOccupants"
    visible: users.length > 0

    VoiceChannelUsersHandle {
        id: handle
        channelId: occupants.channelId
    }

    Repeater {
        model: occupants.users
        Item {
            id: occupant
            required property var modelData
            readonly property string name: modelData.display_name ? modelData.display_name
                                         : modelData.username ? modelData.username : "?"
            readonly property bool speaking: occupants.speakers.indexOf(modelData.user_id) >= 0
            readonly property bool muted: modelData.muted === true
            objectName: "occupant-" + modelData.user_id
            width: occupants.width
            height: 28
            Accessible.role: Accessible.StaticText
            Accessible.name: name + (speaking ? ", speaking" : "") + (muted ? ", muted" : "")

            Rectangle {
                id: circle
                objectName: "occupantRing"
                anchors { left: parent.left; leftMargin: 36; verticalCenter: parent.verticalCenter }
                width: occupant.speaking ? 22 : 20
                height: width
                radius: width / 2
                color: AppTheme.colors.surfaceHigh
                border.width: occupant.speaking ? 2 : 1
                border.color: occupant.muted ? Qt.rgba(AppTheme.colors.danger.r, AppTheme.colors.danger.g,
                                                       AppTheme.colors.danger.b, 0.6)
                            : occupant.speaking ? AppTheme.colors.statusOnline : AppTheme.colors.border
                Behavior on width { NumberAnimation { duration: Motion.duration > 0 ? 150 : 0 } }
                AppText {
                    anchors.centerIn: parent
                    text: VoiceRules.initialOf(occupant.name)
                    textStyle: AppTypography.labelSmall
                    lineHeight: 1
                    Accessible.ignored: true
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width + 6
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 3
                    border.color: Qt.rgba(AppTheme.colors.statusOnline.r, AppTheme.colors.statusOnline.g,
                                          AppTheme.colors.statusOnline.b, 0.25)
                    visible: occupant.speaking
                }
            }
            AppText {
                anchors { left: circle.right; leftMargin: 8; right: mutedIcon.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
                text: occupant.name
                textStyle: AppTypography.bodySmall
                lineHeight: 1
                elide: Text.ElideRight
                color: AppTheme.colors.textSecondary
                Accessible.ignored: true
            }
            MaterialIcon {
                id: mutedIcon
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                visible: occupant.muted
                width: visible ? 14 : 0
                name: "mic_off"
                size: 14
                color: AppTheme.colors.danger
            }
        }
    }
}

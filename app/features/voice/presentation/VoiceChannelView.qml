pragma ComponentBehavior: Bound
import QtQuick
import Ostrel

// The body of a voice channel: who is in it and who speaks, one's own microphone, the first screen
// share, and the call's controls. Opening it joins the channel (or re-attaches to the running
// session); closing it leaves the session running for the status bar.
FocusRegion {
    id: view
    property string channelId
    property string channelName

    readonly property VoiceSessionNotifier session: VoiceModule.session
    readonly property bool connectedHere: session !== null && session.connected && session.channelId === channelId
    readonly property bool joining: session !== null && session.joining && !connectedHere
    // A list given directly (user objects, for a preview or a test) instead of the channel's.
    property var givenUsers: null
    readonly property var users: givenUsers !== null ? givenUsers : usersHandle.users
    readonly property real shownLevel: connectedHere ? session.audioLevel : 0
    readonly property bool selfSpeaking: connectedHere && !session.muted && VoiceRules.isSpeaking(shownLevel)
    readonly property var screenShare: {
        if (!connectedHere)
            return null
        session.roomRevision
        session.streaming
        const share = VoiceModule.firstScreenShare()
        return share ? share : null
    }
    property bool _attached: false

    objectName: "voiceChannelView"
    regionName: "Voice"
    entry: connectedHere ? muteButton : joinButton

    VoiceChannelUsersHandle {
        id: usersHandle
        channelId: view.givenUsers === null ? view.channelId : ""
    }

    // After the first frame: attach to a session in this channel, or join it.
    Timer {
        interval: 0
        running: true
        onTriggered: view.open()
    }
    Component.onDestruction: if (_attached) VoiceModule.detachView()
    onConnectedHereChanged: {
        if (connectedHere && !_attached) {
            _attached = true
            VoiceModule.attachView()
        } else if (!connectedHere && _attached) {
            _attached = false
            VoiceModule.detachView()
        }
    }

    function open() {
        if (view.connectedHere) {
            if (!view._attached) {
                view._attached = true
                VoiceModule.attachView()
            }
            return
        }
        view.join()
    }
    function join() {
        if (view.channelId === "" || (view.session && view.session.joining))
            return
        VoiceModule.joinFromView(view.channelId, view.channelName).then(result => {
            const error = result.ok ? result.value.error : "Request failed — please try again."
            if (error !== "")
                AppOverlay.showToast(view, "Failed to join voice: " + error, ToastKind.Error)
        })
    }
    function showPersonMenu(userId, name, x, y) {
        personMenu.parent = view
        personMenu.openFor(userId, name, x, y)
    }
    function toggleShare() {
        VoiceModule.toggleScreenShareFromView().then(result => {
            if (!result.ok)
                return
            const r = result.value
            if (!r.failed)
                AppOverlay.showToast(view, r.streaming ? "Screen sharing started at " + r.label : "Screen sharing stopped",
                                     ToastKind.Info, 2000)
            else if (r.permission)
                AppOverlay.showToast(view, VoiceRules.screenSharePermissionText(), ToastKind.Error, 8000)
            else
                AppOverlay.showToast(view, "Screen sharing failed. Please try again.", ToastKind.Error, 4000)
        })
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.bg
    }

    AudioSettingsDialog { id: audioSettings }
    ScreenShareFullScreen {
        id: fullScreen
        trackSid: view.screenShare ? view.screenShare.trackSid : ""
        label: view.screenShare ? view.screenShare.label : ""
    }
    // The share went away while watched large.
    onScreenShareChanged: if (screenShare === null && fullScreen.visible) fullScreen.close()
    VoicePersonMenu { id: personMenu }

    Column {
        id: top
        anchors { left: parent.left; right: parent.right; top: parent.top }

        // Header
        Item {
            width: parent.width
            height: 52
            MaterialIcon {
                id: speaker
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                name: "volume_up"
                size: 22
                color: AppTheme.colors.textSecondary
            }
            AppText {
                id: title
                anchors { left: speaker.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
                width: Math.min(implicitWidth, parent.width - 260)
                text: view.channelName
                textStyle: AppTypography.titleMedium
                lineHeight: 1
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Rectangle {
                objectName: "connectedPill"
                visible: view.connectedHere
                anchors { left: title.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                width: pillRow.implicitWidth + 16
                height: 22
                radius: 11
                color: Qt.rgba(AppTheme.colors.statusOnline.r, AppTheme.colors.statusOnline.g,
                               AppTheme.colors.statusOnline.b, 0.15)
                Accessible.role: Accessible.StaticText
                Accessible.name: pillText.text
                Accessible.ignored: !visible
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7; height: 7; radius: 3.5
                        color: AppTheme.colors.statusOnline
                    }
                    AppText {
                        id: pillText
                        anchors.verticalCenter: parent.verticalCenter
                        text: VoiceRules.connectedText(view.users.length)
                        textStyle: AppTypography.labelSmall
                        lineHeight: 1
                        color: AppTheme.colors.statusOnline
                        Accessible.ignored: true
                    }
                }
            }
            VoiceIconButton {
                objectName: "headerAudioSettings"
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                iconName: "settings"
                tip: "Audio Settings"
                onClicked: audioSettings.open()
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 1
                color: AppTheme.colors.border
            }
        }

        // Sharing banner
        Rectangle {
            objectName: "sharingBanner"
            visible: view.connectedHere && view.session.streaming
            width: parent.width
            height: visible ? 40 : 0
            color: Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.15)
            MaterialIcon {
                id: shareIcon
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                name: "screen_share"
                size: 18
                color: AppTheme.colors.accent
            }
            AppText {
                anchors { left: shareIcon.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
                text: "You are sharing your screen"
                textStyle: AppTypography.bodyMedium
                lineHeight: 1
            }
            AppButton {
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                kind: "outlined"
                text: "Stop"
                onClicked: view.toggleShare()
            }
        }

        // One's own microphone
        Item {
            objectName: "ownMicRow"
            visible: view.connectedHere
            width: parent.width
            height: visible ? 40 : 0
            MaterialIcon {
                id: micIcon
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                name: view.connectedHere && view.session.muted ? "mic_off" : "mic"
                size: 18
                color: view.connectedHere && view.session.muted ? AppTheme.colors.danger
                     : view.selfSpeaking ? AppTheme.colors.statusOnline : AppTheme.colors.textMuted
            }
            VoiceLevelBar {
                id: levelBar
                anchors { left: micIcon.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                width: 120
                level: view.shownLevel
                muted: view.connectedHere && view.session.muted
            }
            AppText {
                id: micWord
                anchors { left: levelBar.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                text: view.connectedHere && view.session.muted ? "Muted" : view.selfSpeaking ? "Speaking" : "Silent"
                textStyle: AppTypography.labelMedium
                lineHeight: 1
                color: AppTheme.colors.textSecondary
            }
            Row {
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                spacing: 12
                VoiceKeyHint { keys: "Ctrl ⇧ D"; action: "mute" }
                VoiceKeyHint { keys: "Ctrl ⇧ H"; action: "deafen" }
            }
        }
    }

    // Body
    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: bottomBar.top; margins: 12 }

        Column {
            objectName: "connectingNote"
            anchors.centerIn: parent
            visible: view.joining
            spacing: 10
            AppSpinner { anchors.horizontalCenter: parent.horizontalCenter }
            AppText {
                text: "Connecting to voice..."
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textSecondary
            }
        }

        Column {
            objectName: "emptyVoice"
            anchors.centerIn: parent
            visible: !view.joining && view.users.length === 0 && view.screenShare === null
            spacing: 10
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "headset_mic"
                size: 56
                color: AppTheme.colors.textMuted
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No one is in voice"
                textStyle: AppTypography.titleSmall
                color: AppTheme.colors.textSecondary
            }
        }

        Column {
            anchors.fill: parent
            visible: !view.joining && (view.users.length > 0 || view.screenShare !== null)
            spacing: 12

            Rectangle {
                id: shareTile
                objectName: "screenShareTile"
                visible: view.screenShare !== null
                width: parent.width
                height: visible ? (parent.height - 12) * 0.75 : 0
                radius: 10
                color: "black"
                clip: true
                Accessible.role: Accessible.Graphic
                Accessible.name: view.screenShare ? "Screen share of " + view.screenShare.label : ""
                Accessible.ignored: !visible
                ScreenShareVideo {
                    id: tileVideo
                    objectName: "tileVideo"
                    anchors { fill: parent; margins: 2 }
                    trackSid: view.screenShare ? view.screenShare.trackSid : ""
                    active: shareTile.visible && !fullScreen.visible
                }
                TapHandler {
                    onDoubleTapped: fullScreen.open()
                }
                Row {
                    anchors { top: parent.top; right: parent.right; margins: 10 }
                    spacing: 8
                    ScreenShareBrightnessControl { objectName: "tileBrightness" }
                    Rectangle {
                        width: 36
                        height: 36
                        radius: 8
                        color: Qt.rgba(0, 0, 0, 0.6)
                        VoiceIconButton {
                            objectName: "fullScreenButton"
                            anchors.centerIn: parent
                            iconName: "fullscreen"
                            tip: "Full screen"
                            tint: "white"
                            onClicked: fullScreen.open()
                        }
                    }
                }
                Row {
                    anchors { left: parent.left; bottom: parent.bottom; margins: 10 }
                    spacing: 6
                    MaterialIcon { name: "screen_share"; size: 16; color: "white" }
                    AppText {
                        text: view.screenShare ? view.screenShare.label : ""
                        textStyle: AppTypography.labelMedium
                        lineHeight: 1
                        color: "white"
                    }
                }
            }

            ListView {
                id: participants
                objectName: "participantList"
                width: parent.width
                height: parent.height - (shareTile.visible ? shareTile.height + 12 : 0)
                clip: true
                model: view.users
                spacing: 2
                Accessible.role: Accessible.List
                Accessible.name: "Participants"
                delegate: VoiceParticipantRow {
                    required property var modelData
                    width: participants.width
                    user: modelData
                    isSelf: modelData.user_id === AppContainer.signedInUserId
                    speaking: isSelf ? view.selfSpeaking
                                     : (view.session !== null && view.connectedHere
                                        && view.session.activeSpeakers.indexOf(modelData.user_id) >= 0)
                    locallyMuted: {
                        if (!view.session)
                            return false
                        view.session.userAudioRevision
                        return view.session.userLocallyMuted(modelData.user_id)
                    }
                    onMenuRequested: (x, y) => {
                        const p = mapToItem(view, x, y)
                        view.showPersonMenu(modelData.user_id, name, p.x, p.y)
                    }
                }
            }
        }
    }

    // Join button or the control bar
    Item {
        id: bottomBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 80

        AppButton {
            id: joinButton
            objectName: "joinVoiceButton"
            anchors.centerIn: parent
            visible: !view.connectedHere && !view.joining
            iconName: "call"
            text: "Join Voice"
            Accessible.ignored: !visible
            onClicked: {
                if (view.session && view.session.connected)
                    VoiceModule.disconnect()
                view.join()
            }
        }

        Row {
            objectName: "controlBar"
            anchors.centerIn: parent
            visible: view.connectedHere
            spacing: 12
            VoiceRoundButton {
                id: muteButton
                objectName: "muteButton"
                iconName: view.connectedHere && view.session.muted ? "mic_off" : "mic"
                tip: view.connectedHere && view.session.muted ? "Unmute" : "Mute"
                tone: view.connectedHere && view.session.muted ? "danger" : "neutral"
                onClicked: VoiceModule.toggleMute()
            }
            VoiceRoundButton {
                objectName: "deafenButton"
                iconName: view.connectedHere && view.session.deafened ? "headset_off" : "headset"
                tip: view.connectedHere && view.session.deafened ? "Undeafen" : "Deafen"
                tone: view.connectedHere && view.session.deafened ? "danger" : "neutral"
                onClicked: VoiceModule.toggleDeafen()
            }
            VoiceRoundButton {
                objectName: "shareButton"
                iconName: view.connectedHere && view.session.streaming ? "stop_screen_share" : "screen_share"
                tip: view.connectedHere && view.session.streaming ? "Stop Share" : "Share Screen"
                tone: view.connectedHere && view.session.streaming ? "accent" : "neutral"
                onClicked: view.toggleShare()
            }
            VoiceRoundButton {
                objectName: "settingsButton"
                iconName: "settings"
                tip: "Audio Settings"
                onClicked: audioSettings.open()
            }
            Item { width: 12; height: 1 }
            VoiceRoundButton {
                objectName: "disconnectButton"
                iconName: "call_end"
                tip: "Disconnect"
                tone: "danger"
                onClicked: {
                    if (view._attached) {
                        view._attached = false
                        VoiceModule.detachView()
                    }
                    VoiceModule.leave()
                }
            }
        }
    }
}

import QtQuick
import Ostrel

// What one can do about another person in the call, on this machine only: their volume and a
// local mute.
NavMenu {
    id: menu
    property string userId
    property string name
    readonly property VoiceSessionNotifier session: VoiceModule.session
    readonly property bool locallyMuted: {
        if (!session)
            return false
        session.userAudioRevision
        return session.userLocallyMuted(userId)
    }

    objectName: "voicePersonMenu"
    implicitWidth: 240
    // The keyboard starts on the slider.
    onOpened: volumeItem.slider.forceActiveFocus(Qt.PopupFocusReason)

    function openFor(userId, name, x, y) {
        menu.userId = userId
        menu.name = name
        volumeItem.volume = session ? session.userVolume(userId) : 1.0
        menu.popup(x, y)
    }

    NavMenuItem {
        objectName: "personMenuHeader"
        text: menu.name
        enabled: false
        Accessible.name: menu.name
    }
    NavMenuSeparator {}
    VolumeSliderItem {
        id: volumeItem
        onVolumePicked: v => VoiceModule.setUserVolume(menu.userId, v)
    }
    NavMenuItem {
        objectName: "personMenuMute"
        text: menu.locallyMuted ? "Unmute User" : "Mute User"
        iconName: menu.locallyMuted ? "volume_off" : "volume_up"
        iconColor: menu.locallyMuted ? AppTheme.colors.danger : AppTheme.colors.textSecondary
        Accessible.name: text
        run: () => VoiceModule.toggleUserLocalMute(menu.userId)
    }
}

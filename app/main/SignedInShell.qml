import QtQuick
import Ostrel

// The signed-in application: the shell with its rail and sidebar around the page the router shows.
// Kept in a file of its own that the root view loads by address, so that a signed-out start never
// loads the shell's types (and everything they name) before its first frame.
AppShell {
    banner: Component {
        ConnectionBanner {}
    }
    rail: Component {
        ServerListSidebar {
            unreadSource: AppContainer.unreadSource
            user: AppContainer.auth.currentUser
            bell: Component { NotificationBell {} }
            onSettingsRequested: AppContainer.router.openSettings()
        }
    }
    sidebar: Component {
        Item {
            ChannelListPanel {
                anchors.fill: parent
                serverId: AppContainer.serverSession.selectedServerId
                visible: serverId.length > 0
                unreadSource: AppContainer.unreadSource
                user: AppContainer.auth.currentUser
                voiceBar: Component { VoiceStatusBar {} }
                onSettingsRequested: AppContainer.router.openSettings()
            }
            // Without a server the sidebar holds the conversations.
            Loader {
                anchors.fill: parent
                active: AppContainer.serverSession.selectedServerId.length === 0
                sourceComponent: DmListPanel {
                    user: AppContainer.auth.currentUser
                    onSettingsRequested: AppContainer.router.openSettings()
                }
            }
        }
    }
}

import QtQuick
import Ostrel

// The page of "/channel/:channelId". Each page key ("channel-<id>") gets a screen of its own, so
// switching channels builds a fresh screen: nothing typed, being edited or replied to, no scroll
// position and no search query carries over from the last channel. What belongs to a channel
// beyond its screen (its messages, unsent draft, reply and edit targets) lives in its store.
Item {
    id: page
    // The router's key of the page: "channel-" followed by the channel id.
    property string pageKey
    // The screen of the current key.
    readonly property ChannelScreen screen: screens.count > 0 ? screens.itemAt(0) as ChannelScreen : null

    Repeater {
        id: screens
        // A new key replaces the one screen by a new one.
        model: page.pageKey.startsWith("channel-") ? [page.pageKey] : []

        ChannelScreen {
            id: channelScreen
            required property string modelData
            readonly property var cached: {
                AppContainer.serverSession.channelCache.revision
                return AppContainer.serverSession.channelCache.channel(channelId)
            }
            readonly property string serverId: AppContainer.serverSession.selectedServerId
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            channelId: modelData.slice("channel-".length)
            channelName: cached ? cached.name : ""
            channelType: cached ? cached.type : "text"
            serverSelected: serverId !== ""
            currentUserId: AppContainer.signedInUserId
            store: held.store
            composer: Component {
                MessageInput {
                    serverId: AppContainer.serverSession.selectedServerId
                }
            }
            voiceView: Component {
                VoiceChannelView {
                    id: voiceBody
                    // The screen it is the body of (a component here cannot name the delegate).
                    readonly property ChannelScreen owner: {
                        for (let p = voiceBody.parent; p; p = p.parent) {
                            const found = p as ChannelScreen
                            if (found)
                                return found
                        }
                        return null
                    }
                    channelId: owner ? owner.channelId : ""
                    channelName: owner ? owner.channelName : ""
                }
            }
            membersPanel: Component {
                MembersPanel {
                    serverId: AppContainer.serverSession.selectedServerId
                }
            }
            gameView: Component {
                GameRoomView {
                    id: gameBody
                    // The screen it is the body of (a component here cannot name the delegate).
                    readonly property ChannelScreen owner: {
                        for (let p = gameBody.parent; p; p = p.parent) {
                            const found = p as ChannelScreen
                            if (found)
                                return found
                        }
                        return null
                    }
                    // The selected server, or for a channel opened from elsewhere the server it belongs to.
                    serverId: {
                        if (AppContainer.serverSession.selectedServerId !== "")
                            return AppContainer.serverSession.selectedServerId
                        AppContainer.serverSession.channelCache.revision
                        const cached = owner ? AppContainer.serverSession.channelCache.channel(owner.channelId) : null
                        return cached ? cached.serverId ?? "" : ""
                    }
                    channelId: owner ? owner.channelId : ""
                }
            }
            // The channel being read is not counted as unread.
            function markRead() {
                if (channelId === "")
                    return
                AppContainer.notifications.setActiveChannel(channelId)
                AppContainer.notifications.clearChannelUnread(channelId)
            }
            Component.onCompleted: markRead()
            Component.onDestruction: AppContainer.notifications.clearActiveChannel(channelId)
            MessagesHandle {
                id: held
                channelId: channelScreen.channelId
            }
        }
    }
}

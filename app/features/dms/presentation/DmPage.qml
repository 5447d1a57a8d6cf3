import QtQuick
import Ostrel

// The page of "/dm/:dmChannelId": the channel screen on the conversation's id, which is a channel
// of its own. Each page key ("dm-<id>") gets a screen of its own, so moving to another
// conversation builds a fresh screen, as for channels.
Item {
    id: page
    // The router's key of the page: "dm-" followed by the conversation id.
    property string pageKey
    readonly property ChannelScreen screen: screens.count > 0 ? screens.itemAt(0) as ChannelScreen : null

    Repeater {
        id: screens
        model: page.pageKey.startsWith("dm-") ? [page.pageKey] : []

        ChannelScreen {
            id: dmScreen
            required property string modelData
            readonly property NotificationsNotifier notifications: AppContainer.notifications
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            channelId: modelData.slice("dm-".length)
            channelName: {
                const dms = DmsModule.dmsProvider
                if (!dms)
                    return "Direct Message"
                dms.items
                const name = dms.nameOf(channelId)
                return name !== "" ? name : "Direct Message"
            }
            channelType: "dm"
            serverSelected: false
            currentUserId: AppContainer.signedInUserId
            store: held.store
            composer: Component {
                MessageInput {
                    serverId: ""
                }
            }
            // The conversation being read is not counted as unread, now or while it stays open.
            function markRead() {
                if (channelId === "")
                    return
                notifications.clearChannelUnread(channelId)
                notifications.clearDmUnread(channelId)
                notifications.setActiveChannel(channelId)
            }
            Component.onCompleted: markRead()
            Component.onDestruction: notifications.clearActiveChannel(channelId)
            Connections {
                target: dmScreen.notifications
                function onStateChanged() {
                    if (dmScreen.notifications.dmUnread(dmScreen.channelId) > 0)
                        dmScreen.notifications.clearDmUnread(dmScreen.channelId)
                }
            }
            MessagesHandle {
                id: held
                channelId: dmScreen.channelId
            }
        }
    }
}

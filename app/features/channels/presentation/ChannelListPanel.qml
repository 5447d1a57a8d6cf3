import QtQuick
import Ostrel

// The sidebar of a server: its header with the server menu, the channel tree by category, and the
// signed-in user's panel at the bottom.
Rectangle {
    id: panel
    property string serverId
    property ServerSession session: AppContainer.serverSession
    property UnreadSource unreadSource: null
    // The signed-in user ({ id, displayName, avatarUrl, status }), or null.
    property var user: null
    // Room for the voice status bar above the user panel.
    property Component voiceBar: null
    signal settingsRequested()

    readonly property ChannelsNotifier channels: {
        if (!session)
            return null
        session.familyRevision
        return session.channels(serverId)
    }
    // A tree given directly (category records or their JSON form, for a preview or a test) instead
    // of the server's.
    property var givenCategories: null
    property string loadStatus: givenCategories !== null ? "data" : (channels ? channels.status : "loading")
    property var server: {
        if (!session)
            return undefined
        session.servers.servers
        return session.servers.serverById(serverId)
    }

    // The rows of the tree; which categories are folded lives there, so that a reloaded tree (any
    // channel event reloads it) keeps them folded.
    ChannelTreeModel {
        id: treeModel
        objectName: "channelTreeModel"
        source: panel.givenCategories === null ? panel.channels : null
        tree: panel.givenCategories !== null ? panel.givenCategories : []
    }

    color: AppTheme.colors.surface

    // A shown tree hands its counts to the unread counters.
    Connections {
        target: panel.channels
        function onChanged() { panel._deliverUnreads() }
    }
    onUnreadSourceChanged: _deliverUnreads()
    onChannelsChanged: _deliverUnreads()
    function _deliverUnreads() {
        if (panel.channels && panel.channels.status === "data" && panel.unreadSource)
            panel.unreadSource.setServerChannelUnreads(panel.channels.unreadCounts(), panel.serverId)
    }

    ServerHeader {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        session: panel.session
        serverId: panel.serverId
        server: panel.server
        currentUserId: panel.user ? panel.user.id : ""
    }
    Rectangle {
        id: divider
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: 1
        color: AppTheme.colors.border
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: divider.bottom; bottom: voice.top }

        AppSpinner {
            anchors.centerIn: parent
            visible: panel.loadStatus === "loading"
        }
        ApiErrorView {
            anchors.fill: parent
            visible: panel.loadStatus === "error"
            error: panel.channels ? panel.channels.error : undefined
            retryable: true
            onRetryRequested: if (panel.channels) panel.channels.rebuild()
        }
        ChannelTreeView {
            id: tree
            objectName: "channelTree"
            anchors.fill: parent
            anchors.topMargin: 8
            visible: panel.loadStatus === "data"
            model: treeModel
            unreadSource: panel.unreadSource
            onToggleRequested: categoryId => treeModel.toggle(categoryId)
            onCreateRequested: categoryId => createChannel.openFor(categoryId)
            onEditRequested: channel => editChannel.openFor(channel)
            onDeleteRequested: channel => deleteChannel.openFor(channel)
        }
    }

    Loader {
        id: voice
        anchors { left: parent.left; right: parent.right; bottom: userPanel.top }
        active: panel.voiceBar !== null
        sourceComponent: panel.voiceBar
        height: implicitHeight
    }

    UserPanel {
        id: userPanel
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        session: panel.session
        user: panel.user
        onSettingsRequested: panel.settingsRequested()
    }

    CreateChannelDialog {
        id: createChannel
        channels: panel.channels
    }
    EditChannelDialog {
        id: editChannel
        session: panel.session
    }
    DeleteChannelDialog {
        id: deleteChannel
        session: panel.session
    }
}

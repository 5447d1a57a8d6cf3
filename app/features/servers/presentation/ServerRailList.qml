import QtQuick
import Ostrel

// The servers of the rail, one icon per server in list order. An icon stays the same item while its
// server stays in the list, so hover and the selection's animation survive every change of the list.
ListView {
    id: list
    property ServerSession session: AppContainer.serverSession
    property string selectedServerId
    // Unread counters (an UnreadSource), or null for none.
    property UnreadSource unreadSource: null
    readonly property int unreadRevision: unreadSource ? unreadSource.revision : 0
    // Server ids whose activity shows no marker.
    property var mutedServers: []
    signal serverPicked(string serverId)

    implicitHeight: contentHeight
    interactive: false
    spacing: 8
    model: ServerListModel {
        source: list.session ? list.session.servers : null
    }
    delegate: ServerIcon {
        id: serverIcon
        required property string serverId
        required property string serverName
        required property string serverIconUrl
        readonly property ServerRailList owner: ListView.view as ServerRailList
        objectName: "serverIcon-" + serverId
        label: serverName
        iconUrl: serverIconUrl
        selected: owner !== null && serverId === owner.selectedServerId
        unread: {
            if (!serverIcon.owner || !serverIcon.owner.unreadSource)
                return false
            serverIcon.owner.unreadRevision
            const has = serverIcon.owner.unreadSource.serverHasUnread(serverIcon.serverId)
            return ServerRules.showsUnreadMarker(serverIcon.serverId, serverIcon.selected, serverIcon.owner.mutedServers, has)
        }
        onClicked: if (owner) owner.serverPicked(serverId)
    }
}

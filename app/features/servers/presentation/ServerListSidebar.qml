import QtQuick
import Ostrel

// The server rail at the far left: "Direct Messages", the user's servers in list order, "Add a
// Server", then the signed-in user's avatar. Picking a server is reported through `serverSelected`
// (an empty id for "Direct Messages"); the shell stores the choice and navigates.
Rectangle {
    id: rail
    property ServerSession session: AppContainer.serverSession
    property string selectedServerId: session ? session.selectedServerId : ""
    // Unread counters (an UnreadSource), or null for none.
    property UnreadSource unreadSource: null
    // The signed-in user ({ id, displayName, avatarUrl, status }), or null.
    property var user: null
    // Room for the notification bell above the avatar.
    property Component bell: null
    signal serverSelected(string serverId)
    signal settingsRequested()

    // The servers shown, in list order (nothing while the list loads or failed).
    property var servers: session && session.servers.status === "data" ? session.servers.servers : []
    readonly property int unreadRevision: unreadSource ? unreadSource.revision : 0
    // One entry per server, carrying what its icon shows and does.
    readonly property var entries: {
        rail.unreadRevision
        const muted = mutedServers.value
        const list = []
        for (const server of rail.servers) {
            const id = server.id
            const selected = id === rail.selectedServerId
            const has = rail.unreadSource ? rail.unreadSource.serverHasUnread(id) : false
            list.push({ name: server.name, iconUrl: server.iconUrl ? server.iconUrl : "", selected: selected,
                        unread: ServerRules.showsUnreadMarker(id, selected, muted, has),
                        choose: () => rail.serverSelected(id) })
        }
        return list
    }

    implicitWidth: 56
    width: 56
    color: AppTheme.colors.bg
    Component.onCompleted: if (session) session.servers.ensureLoaded()

    PrefValue {
        id: mutedServers
        key: "notifications.muted_servers"
    }

    Flickable {
        id: list
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top }
        contentHeight: column.implicitHeight + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: 8
            width: parent.width
            spacing: 8

            ServerIcon {
                objectName: "directMessagesIcon"
                label: "Direct Messages"
                iconName: "chat_bubble"
                selected: rail.selectedServerId.length === 0
                unread: {
                    rail.unreadRevision
                    return ServerRules.directMessagesMarker(rail.selectedServerId.length > 0,
                                                            rail.unreadSource ? rail.unreadSource.totalUnreadDms() : 0)
                }
                onClicked: rail.serverSelected("")
            }

            RailDivider {}

            Repeater {
                model: rail.entries
                delegate: ServerIcon {
                    required property var modelData
                    label: modelData.name
                    iconUrl: modelData.iconUrl
                    selected: modelData.selected
                    unread: modelData.unread
                    onClicked: modelData.choose()
                }
            }

            RailDivider { visible: rail.servers.length > 0 }

            ServerIcon {
                objectName: "addServerIcon"
                label: "Add a Server"
                iconName: "add"
                iconColor: AppTheme.colors.statusOnline
                onClicked: addServer.open()
            }
        }
    }

    Column {
        id: footer
        anchors { bottom: parent.bottom; bottomMargin: 10; horizontalCenter: parent.horizontalCenter }
        spacing: 10

        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            active: rail.bell !== null
            sourceComponent: rail.bell
        }
        UserAvatar {
            objectName: "railAvatar"
            visible: rail.user !== null
            anchors.horizontalCenter: parent.horizontalCenter
            size: 40
            userId: rail.user ? rail.user.id : ""
            displayName: rail.user ? rail.user.displayName : ""
            avatarUrl: rail.user && rail.user.avatarUrl ? rail.user.avatarUrl : ""
            status: rail.user ? rail.user.status : undefined
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: rail.settingsRequested()
            }
        }
    }

    AddServerDialog {
        id: addServer
        session: rail.session
    }

    component RailDivider: Rectangle {
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: 32
        height: 2
        radius: 1
        color: AppTheme.colors.border
    }
}

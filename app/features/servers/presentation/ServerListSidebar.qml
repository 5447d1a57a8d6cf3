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

    readonly property int unreadRevision: unreadSource ? unreadSource.revision : 0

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

            ServerRailList {
                id: servers
                width: parent.width
                session: rail.session
                selectedServerId: rail.selectedServerId
                unreadSource: rail.unreadSource
                mutedServers: mutedServers.value ? mutedServers.value : []
                onServerPicked: serverId => rail.serverSelected(serverId)
            }

            RailDivider { visible: servers.count > 0 }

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
            activeFocusOnTab: visible
            Accessible.role: Accessible.Button
            Accessible.name: "User Settings"
            Accessible.focusable: true
            Accessible.onPressAction: rail.settingsRequested()
            Keys.onReturnPressed: rail.settingsRequested()
            Keys.onEnterPressed: rail.settingsRequested()
            Keys.onSpacePressed: rail.settingsRequested()
            FocusHalo {
                radius: width / 2
                shown: parent.activeFocus
            }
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
        // A server just made is opened as if picked.
        onServerCreated: serverId => rail.serverSelected(serverId)
    }

    component RailDivider: Rectangle {
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: 32
        height: 2
        radius: 1
        color: AppTheme.colors.border
    }
}

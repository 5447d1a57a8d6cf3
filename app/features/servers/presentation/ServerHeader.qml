import QtQuick
import Ostrel

// The top of the channel list: the server's name and a down arrow; a click opens the server menu
// just below.
Rectangle {
    id: header
    property ServerSession session: AppContainer.serverSession
    property string serverId
    // The server record, or undefined while it is not in the list.
    property var server
    // The signed-in user's id, to offer "Delete Server" to the owner.
    property string currentUserId

    readonly property bool owner: header.server !== undefined && header.server !== null
                                  && header.currentUserId.length > 0 && header.server.ownerId === header.currentUserId

    objectName: "serverHeader"
    implicitHeight: 48
    color: mouse.containsMouse || menu.visible || activeFocus ? AppTheme.colors.hover : "transparent"
    activeFocusOnTab: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: (header.server ? header.server.name : "Server") + " menu"
    Accessible.focusable: true
    Accessible.onPressAction: header.toggleMenu()
    Keys.onReturnPressed: header.toggleMenu()
    Keys.onEnterPressed: header.toggleMenu()
    Keys.onSpacePressed: header.toggleMenu()
    Keys.onDownPressed: event => {
        for (let p = header.parent; p; p = p.parent) {
            const region = p as FocusRegion
            if (region) {
                event.accepted = region.step(header, true, null)
                return
            }
        }
        event.accepted = false
    }

    function toggleMenu() {
        if (menu.visible)
            menu.close()
        else
            menu.open()
    }

    FocusHalo {
        anchors.margins: 2
        radius: 6
        shown: header.activeFocus && !menu.visible
    }

    AppText {
        objectName: "serverName"
        anchors { left: parent.left; leftMargin: 16; right: arrow.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        text: header.server ? header.server.name : "Loading..."
        textStyle: AppTypography.titleMedium
        lineHeight: 1
        elide: Text.ElideRight
    }
    MaterialIcon {
        id: arrow
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        name: menu.visible ? "close" : "expand_more"
        size: 18
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: header.toggleMenu()
    }

    NavMenu {
        id: menu
        objectName: "serverMenu"
        x: 8
        y: header.height
        width: header.width - 16

        NavMenuItem {
            text: "Invite People"
            iconName: "person_add"
            iconColor: AppTheme.colors.accent
            run: () => invite.open()
        }
        NavMenuItem {
            objectName: "pullsItem"
            text: "Pull Requests"
            iconName: "merge_type"
            run: () => AppContainer.router.go("/server/" + header.serverId + "/pulls")
        }
        NavMenuItem {
            objectName: "rolesItem"
            text: "Roles & Permissions"
            iconName: "shield"
            run: () => roles.open()
        }
        NavMenuItem {
            objectName: "aiChangeItem"
            text: "Ask AI for a Change"
            iconName: "auto_awesome"
            run: () => aiChange.open()
        }
        NavMenuItem {
            objectName: "webhooksItem"
            text: "Bots & Webhooks"
            iconName: "smart_toy"
            run: () => webhooks.open()
        }
        NavMenuItem {
            text: "Server Status"
            iconName: "monitor_heart"
            run: () => status.open()
        }
        NavMenuItem {
            text: "Server Settings"
            iconName: "settings"
            run: () => settings.open()
        }
        NavMenuSeparator {}
        NavMenuItem {
            objectName: "leaveItem"
            text: header.owner ? "Delete Server" : "Leave Server"
            iconName: header.owner ? "delete" : "logout"
            danger: true
            run: () => leave.open()
        }
    }

    InviteDialog {
        id: invite
        inviteCode: header.server && header.server.inviteCode ? header.server.inviteCode : ""
    }
    ServerStatusDialog {
        id: status
    }
    AiProposeDialog {
        id: aiChange
        serverId: header.serverId
    }
    RolesDialog {
        id: roles
        serverId: header.serverId
    }
    WebhooksDialog {
        id: webhooks
        session: header.session
        serverId: header.serverId
    }
    ServerSettingsDialog {
        id: settings
        session: header.session
        serverId: header.serverId
        serverName: header.server ? header.server.name : ""
    }
    LeaveServerDialog {
        id: leave
        session: header.session
        serverId: header.serverId
        serverName: header.server ? header.server.name : ""
        owner: header.owner
    }
}

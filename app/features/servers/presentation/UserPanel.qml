import QtQuick
import Ostrel

// The signed-in user at the bottom of the channel list: avatar, name and status, a status menu
// (which also signs out) and a settings button.
Rectangle {
    id: panel
    objectName: "userPanel"
    property ServerSession session: AppContainer.serverSession
    // The signed-in user ({ id, displayName, avatarUrl, status }), or null.
    property var user: null
    signal settingsRequested()

    // The session shows a chosen status at once and puts the backend's back when it is refused.
    readonly property int status: user && user.status !== undefined && user.status !== null ? user.status : -1

    implicitHeight: 52
    color: AppTheme.colors.bg

    function statusColor(status) {
        switch (status) {
        case 1: return AppTheme.colors.statusOnline
        case 2: return AppTheme.colors.statusIdle
        case 3: return AppTheme.colors.statusDnd
        default: return AppTheme.colors.statusOffline
        }
    }

    function choose(status) {
        if (panel.session)
            panel.session.setOwnStatus(status)
    }

    Item {
        id: identity
        anchors { left: parent.left; leftMargin: 8; right: settingsButton.left; rightMargin: 4; top: parent.top; bottom: parent.bottom }

        UserAvatar {
            id: avatar
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            size: 32
            userId: panel.user ? panel.user.id : ""
            displayName: panel.user ? panel.user.displayName : ""
            avatarUrl: panel.user && panel.user.avatarUrl ? panel.user.avatarUrl : ""
            status: panel.status >= 0 ? panel.status : undefined
        }
        Column {
            anchors { left: avatar.right; leftMargin: 8; right: parent.right; verticalCenter: parent.verticalCenter }
            AppText {
                objectName: "userName"
                width: parent.width
                text: panel.user && panel.user.displayName ? panel.user.displayName : ""
                textStyle: AppTypography.titleSmall
                elide: Text.ElideRight
            }
            AppText {
                objectName: "statusLabel"
                width: parent.width
                text: ServerRules.statusLabel(panel.status)
                textStyle: AppTypography.bodySmall
                color: panel.statusColor(panel.status)
                elide: Text.ElideRight
            }
        }
        MouseArea {
            objectName: "identityArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: statusMenu.open()
        }

        NavMenu {
            id: statusMenu
            objectName: "statusMenu"
            y: -implicitHeight - 4
            Repeater {
                model: {
                    const list = []
                    for (const status of [1, 2, 3, 0]) {
                        const s = status
                        list.push({ label: ServerRules.statusLabel(s), color: panel.statusColor(s),
                                    icon: s === 3 ? "remove_circle" : (s === 2 ? "dark_mode" : "circle"),
                                    choose: () => panel.choose(s) })
                    }
                    return list
                }
                delegate: NavMenuItem {
                    required property var modelData
                    text: modelData.label
                    iconName: modelData.icon
                    iconColor: modelData.color
                    run: modelData.choose
                }
            }
            NavMenuSeparator {}
            NavMenuItem {
                objectName: "logOutItem"
                text: "Log out"
                iconName: "logout"
                danger: true
                run: () => SessionActions.confirmLogOut(panel)
            }
        }
    }

    Rectangle {
        id: settingsButton
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: 32
        height: 32
        radius: 6
        color: settingsMouse.containsMouse ? AppTheme.colors.hover : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: "Settings"
        MaterialIcon { anchors.centerIn: parent; name: "settings"; size: 18 }
        MouseArea {
            id: settingsMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: panel.settingsRequested()
        }
        AppToolTip { text: "Settings"; visible: settingsMouse.containsMouse }
    }
}

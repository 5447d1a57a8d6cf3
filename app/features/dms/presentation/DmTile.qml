import QtQuick
import Ostrel

// One conversation of the sidebar: the peer's avatar, the conversation's title and its unread
// count. A click (or Enter) clears the count and opens the conversation.
Item {
    id: tile
    // A conversation as the DmsNotifier lists it.
    property var conversation
    // The live presence map (user id to status index); empty when none is known.
    property var livePresence: ({})

    readonly property string location: conversation ? "/dm/" + conversation.id : ""
    readonly property bool selected: conversation !== undefined && AppContainer.router.location === location
    readonly property int unread: {
        if (!conversation)
            return 0
        AppContainer.notifications.totalUnreadDms
        return ChannelRules.unreadShown(selected, AppContainer.notifications.dmUnread(conversation.id))
    }
    readonly property string badge: ChannelRules.badgeText(unread)
    readonly property int presence: conversation ? DmsModule.peerPresence(conversation.peer, livePresence) : -1
    readonly property bool regionCurrent: selected

    implicitHeight: 44
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: !conversation ? ""
                     : unread > 0 ? conversation.name + ", " + unread + (unread === 1 ? " unread message" : " unread messages")
                     : conversation.name
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.onPressAction: tile.open()
    Keys.onReturnPressed: tile.open()
    Keys.onEnterPressed: tile.open()
    Keys.onSpacePressed: tile.open()
    // The person menu of a one-to-one conversation's peer: secondary click, Menu or Shift+F10.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = tile.openPersonMenu(tile.width / 2, tile.height / 2)
        }
    }
    Keys.onUpPressed: tile._step(false)
    Keys.onDownPressed: tile._step(true)

    function open() {
        if (!tile.conversation)
            return
        if (tile.unread > 0)
            AppContainer.notifications.clearDmUnread(tile.conversation.id)
        AppContainer.router.go(tile.location)
    }
    function openPersonMenu(x: real, y: real): bool {
        if (!tile.conversation || tile.conversation.memberCount > 2 || !tile.conversation.peerUserId)
            return false
        const peer = tile.conversation.peer
        PersonMenus.showUserContextMenu(tile, peer.display_name || peer.username || tile.conversation.name,
                                        Qt.point(x, y), tile.conversation.peerUserId, peer.username || "",
                                        tile.conversation.peerAvatarUrl, "", null)
        return true
    }
    function _step(forward: bool): bool {
        let list = null
        for (let p = tile.parent; p; p = p.parent) {
            if (!list)
                list = p as ListView
            const region = p as FocusRegion
            if (region)
                return region.step(tile, forward, forward ? list : null)
        }
        return false
    }

    Rectangle {
        anchors { fill: parent; leftMargin: 8; rightMargin: 8; topMargin: 1; bottomMargin: 1 }
        radius: 6
        color: tile.selected ? AppTheme.colors.surfaceHigh
             : tileMouse.containsMouse ? Qt.rgba(AppTheme.colors.surfaceHigh.r, AppTheme.colors.surfaceHigh.g,
                                                 AppTheme.colors.surfaceHigh.b, 0.5)
             : "transparent"
        Behavior on color { ColorAnimation { duration: Motion.duration > 0 ? 80 : 0 } }

        UserAvatar {
            id: avatar
            anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
            size: 32
            userId: tile.conversation ? tile.conversation.peerUserId : ""
            displayName: tile.conversation ? tile.conversation.peerInitialsName : "?"
            avatarUrl: tile.conversation ? tile.conversation.peerAvatarUrl : ""
            status: tile.presence >= 0 ? tile.presence : undefined
            Accessible.ignored: true
        }
        AppText {
            objectName: "dmTitle"
            anchors { left: avatar.right; leftMargin: 10; right: badgePill.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
            text: tile.conversation ? tile.conversation.name : ""
            textStyle: AppTypography.bodyMedium
            lineHeight: 1
            elide: Text.ElideRight
            font.weight: tile.unread > 0 ? Font.DemiBold : Font.Medium
            color: tile.selected ? AppTheme.colors.text : AppTheme.colors.textSecondary
        }
        Rectangle {
            id: badgePill
            objectName: "unreadBadge"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            visible: tile.badge.length > 0
            width: visible ? Math.max(18, badgeText.implicitWidth + 10) : 0
            height: 18
            radius: 9
            color: AppTheme.colors.accent
            AppText {
                id: badgeText
                anchors.centerIn: parent
                text: tile.badge
                textStyle: AppTypography.labelSmall
                lineHeight: 1
                color: AppTheme.colors.onAccent
            }
        }
    }

    FocusHalo {
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 8
        shown: tile.activeFocus
    }

    MouseArea {
        id: tileMouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: event => {
            if (event.button === Qt.RightButton)
                tile.openPersonMenu(event.x, event.y)
            else
                tile.open()
        }
    }
}

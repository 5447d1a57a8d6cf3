import QtQuick
import Ostrel

// One channel of the tree: its type icon, its name, and a badge with its unread count. A click opens
// it; a secondary click offers editing and deleting.
Item {
    id: tile
    // A channel record.
    property var channel
    property bool branch: false
    property UnreadSource unreadSource: null
    signal editRequested()
    signal deleteRequested()

    readonly property bool selected: channel !== undefined && AppContainer.router.location === ChannelRules.location(channel.id)
    readonly property int unread: {
        if (!unreadSource || !channel)
            return 0
        unreadSource.revision
        return ChannelRules.unreadShown(selected, unreadSource.channelUnread(channel.id))
    }
    readonly property string badge: channel && channel.type !== "voice" ? ChannelRules.badgeText(unread) : ""

    // Entering the channel list by keyboard lands on the open channel.
    readonly property bool regionCurrent: selected

    readonly property bool isVoice: channel !== undefined && channel !== null && channel.type === "voice"
    // The people in a voice channel, listed under its tile.
    readonly property int occupantCount: tile.isVoice ? occupants.users.length : 0

    implicitHeight: 32 + (occupants.visible ? occupants.implicitHeight : 0)
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: !channel ? ""
                     : unread > 0 ? channel.name + ", " + unread + (unread === 1 ? " unread message" : " unread messages")
                     : channel.name
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.ignored: !visible
    Accessible.onPressAction: tile.open()
    Keys.onReturnPressed: tile.open()
    Keys.onEnterPressed: tile.open()
    Keys.onSpacePressed: tile.open()
    Keys.onUpPressed: tile._step(false)
    Keys.onDownPressed: tile._step(true)
    Keys.onMenuPressed: {
        menu.x = 8
        menu.y = tile.height
        menu.open()
    }

    function open() {
        if (tile.channel)
            AppContainer.router.go(ChannelRules.location(tile.channel.id))
    }
    function _step(forward: bool): bool {
        // Arrows stay inside the tree.
        let tree = null
        for (let p = tile.parent; p; p = p.parent) {
            if (!tree)
                tree = p as ListView
            const region = p as FocusRegion
            if (region)
                return region.step(tile, forward, tree)
        }
        return false
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 8; rightMargin: 8; topMargin: 1 }
        height: 30
        radius: 6
        color: tile.selected ? AppTheme.colors.surfaceHigh
             : tileMouse.containsMouse ? Qt.rgba(AppTheme.colors.surfaceHigh.r, AppTheme.colors.surfaceHigh.g,
                                             AppTheme.colors.surfaceHigh.b, 0.5)
             : "transparent"
        Behavior on color { ColorAnimation { duration: Motion.duration > 0 ? 80 : 0 } }

        MaterialIcon {
            id: typeIcon
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            name: tile.channel ? ChannelRules.iconName(tile.channel.type, tile.branch) : "tag"
            size: 18
            color: tile.selected ? AppTheme.colors.text : AppTheme.colors.textSecondary
        }
        AppText {
            objectName: "channelName"
            anchors { left: typeIcon.right; leftMargin: 6; right: badgePill.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
            text: tile.channel ? ChannelRules.label(tile.channel.name, tile.branch) : ""
            textStyle: AppTypography.bodyMedium
            lineHeight: 1
            elide: Text.ElideRight
            font.weight: tile.unread > 0 ? Font.Bold : AppTypography.bodyMedium.font.weight
            color: tile.unread > 0 || tile.selected ? AppTheme.colors.text : AppTheme.colors.textSecondary
        }
        AppText {
            objectName: "occupantCount"
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            visible: tile.occupantCount > 0
            text: tile.occupantCount
            textStyle: AppTypography.labelSmall
            lineHeight: 1
            color: AppTheme.colors.statusOnline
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
        anchors.bottomMargin: tile.height - 34
        radius: 8
        shown: tile.activeFocus
    }

    MouseArea {
        id: tileMouse
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 32
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (!tile.channel)
                return
            if (mouse.button === Qt.RightButton) {
                menu.x = mouse.x
                menu.y = mouse.y
                menu.open()
            } else {
                tile.open()
            }
        }
    }

    VoiceOccupants {
        id: occupants
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 32 }
        // Only a voice channel asks who is in it.
        channelId: tile.isVoice ? tile.channel.id : ""
    }

    NavMenu {
        id: menu
        NavMenuItem {
            text: "Edit Channel"
            iconName: "edit"
            run: () => tile.editRequested()
        }
        NavMenuItem {
            text: "Delete Channel"
            iconName: "delete"
            danger: true
            run: () => tile.deleteRequested()
        }
    }
}

import QtQuick
import Ostrel

// One member: avatar with presence and the shown name, muted while offline.
Item {
    id: tile
    // A serverMemberInfo record.
    property var member
    // "Playing <game>" shown under the name, or empty.
    property string playing
    signal menuRequested(point position)
    // The moderation flows offered on the row, for someone other than the signed-in user.
    property string serverId
    property ModerationActions moderation: null

    readonly property int status: member ? ServerRules.clampedStatus(member.status) : 0
    readonly property string shownName: member ? MemberRules.shownName(member) : ""

    objectName: member ? "memberTile-" + member.userId : ""
    implicitHeight: playing.length > 0 ? 48 : 42
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: shownName + ", " + ["offline", "online", "idle", "do not disturb"][status]
                     + (playing.length > 0 ? ", playing " + playing : "")
    Accessible.focusable: true
    // The keyboard's way to the member menu a right click opens.
    Keys.onMenuPressed: tile.menuRequested(tile.mapToItem(null, 16, tile.height / 2))
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            tile.menuRequested(tile.mapToItem(null, 16, tile.height / 2))
            event.accepted = true
        }
    }
    Keys.onReturnPressed: tile.menuRequested(tile.mapToItem(null, 16, tile.height / 2))
    Keys.onUpPressed: event => event.accepted = tile._step(false)
    Keys.onDownPressed: event => event.accepted = tile._step(true)
    function _step(forward: bool): bool {
        for (let p = tile.parent; p; p = p.parent) {
            const region = p as FocusRegion
            if (region)
                return region.step(tile, forward, null)
        }
        return false
    }

    FocusHalo {
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 8
        shown: tile.activeFocus
    }

    Rectangle {
        anchors { fill: parent; leftMargin: 8; rightMargin: 8; topMargin: 1; bottomMargin: 1 }
        radius: 6
        color: mouse.containsMouse ? AppTheme.colors.hover : "transparent"

        UserAvatar {
            id: avatar
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            size: 32
            userId: tile.member ? tile.member.userId : ""
            displayName: tile.shownName
            avatarUrl: tile.member && tile.member.avatarUrl ? tile.member.avatarUrl : ""
            status: tile.status
        }
        Column {
            anchors { left: avatar.right; leftMargin: 10; right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            AppText {
                objectName: "memberName"
                width: parent.width
                text: tile.shownName
                textStyle: AppTypography.bodyMedium
                color: tile.status === 0 ? AppTheme.colors.textMuted : AppTheme.colors.text
                elide: Text.ElideRight
            }
            Row {
                visible: tile.playing.length > 0
                spacing: 4
                MaterialIcon { name: "sports_esports"; size: 12; color: AppTheme.colors.statusOnline }
                AppText {
                    text: "Playing " + tile.playing
                    textStyle: AppTypography.bodySmall
                    color: AppTheme.colors.statusOnline
                }
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.RightButton
        onClicked: event => tile.menuRequested(mapToItem(null, event.x, event.y))
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: tile.menuRequested(tile.mapToItem(null, point.position.x, point.position.y))
    }

    MemberModerationButton {
        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
        visible: tile.moderation !== null && tile.serverId.length > 0 && tile.member !== undefined
                 && tile.member.userId !== AppContainer.signedInUserId
        serverId: tile.serverId
        member: tile.member
        moderation: tile.moderation
        shown: mouse.containsMouse || tile.activeFocus
    }
}

import QtQuick
import Ostrel

// One linked member in the roster: avatar, names and live pill at the left; ranks and the headline
// numbers at the right. Enter or a click opens the player's detail.
Item {
    id: row
    // A playerRow map.
    property var player: ({})
    property bool selected: false
    // What the realtime activity says the player plays now, or empty.
    property string liveGame
    signal activated(string userId)

    readonly property var pill: GameRoomModule.rowPill(player.status ?? "", player.game, liveGame)
    readonly property bool hasPill: pill.text !== undefined

    objectName: "playerRow-" + (player.userId ?? "")
    implicitHeight: Math.max(left.implicitHeight, right.implicitHeight) + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: (player.shownName ?? "") + (hasPill ? ", " + pill.text : "")
                     + ", Premier " + (player.premier?.text ?? "—") + ", K/D " + (player.kd ?? "—")
                     + ", headshots " + (player.hs ?? "—") + ", win rate " + (player.win ?? "—")
    Accessible.focusable: true
    Accessible.selected: selected
    Keys.onReturnPressed: row.activated(row.player.userId)
    Keys.onEnterPressed: row.activated(row.player.userId)
    Keys.onSpacePressed: row.activated(row.player.userId)
    Keys.onUpPressed: event => event.accepted = row._step(false)
    Keys.onDownPressed: event => event.accepted = row._step(true)
    function _step(forward: bool): bool {
        for (let p = row.parent; p; p = p.parent) {
            const region = p as FocusRegion
            if (region)
                return region.step(row, forward, row.parent)
        }
        return false
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: row.selected ? AppTheme.colors.selected : mouse.containsMouse ? AppTheme.colors.hover : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    FocusHalo { radius: 8; shown: row.activeFocus }

    Row {
        id: left
        anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        width: (parent.width - 16) * 3 / 7
        spacing: 10
        UserAvatar {
            id: avatar
            anchors.verticalCenter: parent.verticalCenter
            size: 32
            userId: row.player.userId ?? ""
            displayName: row.player.shownName ?? ""
            avatarUrl: row.player.avatarUrl ?? ""
            status: (row.player.dot ?? -1) >= 0 ? row.player.dot : undefined
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - avatar.width - 10
            Row {
                width: parent.width
                spacing: 6
                AppText {
                    objectName: "playerName"
                    width: Math.min(implicitWidth, parent.width - (livePill.visible ? livePill.width + 6 : 0))
                    text: row.player.shownName ?? ""
                    font.weight: Font.DemiBold
                    color: AppTheme.colors.text
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                GamePill {
                    id: livePill
                    objectName: "livePill"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.hasPill
                    text: row.pill.text ?? ""
                    tone: AppTheme.colors[row.pill.role ?? "textSecondary"]
                }
            }
            AppText {
                width: parent.width
                text: "@" + (row.player.username ?? "")
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textMuted
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
    Flow {
        id: right
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: (parent.width - 16) * 4 / 7
        layoutDirection: Qt.RightToLeft
        spacing: 12
        Repeater {
            model: [{ label: "WIN", value: row.player.win }, { label: "HS", value: row.player.hs },
                    { label: "K/D", value: row.player.kd }]
            delegate: Column {
                id: cell
                required property var modelData
                width: 44
                AppText {
                    width: parent.width
                    text: cell.modelData.value ?? "—"
                    font.weight: Font.Bold
                    color: AppTheme.colors.text
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignRight
                }
                GameCaption { width: parent.width; text: cell.modelData.label; horizontalAlignment: Text.AlignRight }
            }
        }
        LeetifyRatingChip { chip: row.player.leetify ?? ({}) }
        FaceitLevelBadge { badge: row.player.faceit ?? ({}) }
        PremierBadge { badge: row.player.premier ?? ({}) }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            row.forceActiveFocus(Qt.MouseFocusReason)
            row.activated(row.player.userId)
        }
    }
}

import QtQuick
import Ostrel

// The room's title row with the live tracking and refresh buttons and, when something is missing,
// a second row: the signed-in user's link button and the sources the server lacks.
Column {
    id: header
    property GameRoomRosterNotifier roster: null
    property string channelId
    property bool userInRoster: false
    signal refreshRequested()
    signal liveTrackingRequested()
    signal linkRequested()
    readonly property bool hasNotices: !userInRoster || (roster && (!roster.steamAvailable || !roster.faceitAvailable))
    spacing: 8

    Item {
        width: parent.width
        height: 32
        Row {
            id: title
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            spacing: 8
            MaterialIcon { name: "sports_esports"; size: 20; color: AppTheme.colors.textSecondary; anchors.verticalCenter: parent.verticalCenter }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: "CS2 GAME ROOM"
                font.weight: Font.Bold
                font.letterSpacing: 1.2
                color: AppTheme.colors.textSecondary
                Accessible.role: Accessible.Heading
                Accessible.name: "CS2 game room"
            }
        }
        AppText {
            objectName: "linkedCount"
            anchors { left: title.right; leftMargin: 12; right: buttons.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: header.roster ? header.roster.linkedCount + " of " + header.roster.memberCount + " members linked" : ""
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textMuted
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Row {
            id: buttons
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            spacing: 4
            AppButton {
                objectName: "liveTrackingButton"
                kind: "text"
                iconName: "sensors"
                text: "Live tracking"
                onClicked: header.liveTrackingRequested()
            }
            IconButton {
                objectName: "refreshButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "refresh"
                tip: "Refresh"
                onClicked: header.refreshRequested()
            }
        }
    }
    Flow {
        width: parent.width
        visible: header.hasNotices
        spacing: 8
        AppButton {
            objectName: "linkSteamButton"
            visible: !header.userInRoster
            kind: "filled"
            iconName: "link"
            text: "Link your Steam account"
            onClicked: header.linkRequested()
        }
        GamePill {
            visible: header.roster !== null && !header.roster.steamAvailable
            text: "No Steam API key on this server"
            tone: AppTheme.colors.warning
        }
        GamePill {
            visible: header.roster !== null && !header.roster.faceitAvailable
            text: "FACEIT not configured on this server"
            tone: AppTheme.colors.textMuted
        }
    }
}

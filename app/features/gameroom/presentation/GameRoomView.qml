pragma ComponentBehavior: Bound
import QtQuick
import Ostrel

// A game channel's body: the server's linked players with ranks and live pills, and the selected
// player's detail beside the roster (wide) or instead of it (narrow). Fetched again every minute.
FocusRegion {
    id: view
    property string serverId
    property string channelId
    // Fixed answers instead of the backend's (previews): the roster, and user id to detail.
    property var fixedRoster: undefined
    property var fixedDetails: ({})
    property string selectedUserId
    readonly property bool wide: width >= 1100
    readonly property GameRoomRosterNotifier roster: watch.roster
    readonly property var activity: GameRoomModule.gameActivityProvider.activity
    readonly property bool userInRoster: roster !== null && roster.players.length > 0 && roster.contains(AppContainer.signedInUserId)
    readonly property alias steamDialog: steamDialog
    readonly property alias trackingDialog: trackingDialog

    regionName: "Game room"
    objectName: "gameRoomView"
    entry: detailPane.visible && !rosterArea.visible ? detailPane : null
    clip: true

    // Opening the room puts the keyboard in it, as a text channel puts it in the composer.
    Timer {
        id: firstFocus
        interval: 0
        running: true
        onTriggered: view.enter()
    }

    GameRoomWatch {
        id: watch
        serverId: view.serverId
        selectedUserId: view.selectedUserId
        fixedRoster: view.fixedRoster
        fixedDetails: view.fixedDetails
    }

    AppText {
        anchors.centerIn: parent
        visible: view.serverId === ""
        text: "Open this room from its server to see the dashboard."
        color: AppTheme.colors.textMuted
    }

    Item {
        id: rosterArea
        objectName: "rosterArea"
        visible: view.serverId !== "" && (view.selectedUserId === "" || view.wide)
        width: view.selectedUserId !== "" && view.wide ? parent.width - 441 : parent.width
        height: parent.height

        RosterSkeleton {
            anchors { fill: parent; margins: 20 }
            visible: !view.roster || view.roster.status === "loading"
        }
        ApiErrorView {
            objectName: "rosterError"
            anchors.fill: parent
            visible: view.roster !== null && view.roster.status === "error"
            error: view.roster ? view.roster.error : undefined
            retryable: true
            onRetryRequested: watch.refresh()
        }
        Flickable {
            id: body
            anchors.fill: parent
            visible: view.roster !== null && view.roster.status === "data"
            contentHeight: column.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            AppScrollBar.vertical: AppScrollBar {}

            Column {
                id: column
                x: 20
                y: 20
                width: body.width - 40
                spacing: 12

                GameRoomHeader {
                    width: parent.width
                    roster: view.roster
                    channelId: view.channelId
                    userInRoster: view.userInRoster
                    onRefreshRequested: watch.refresh()
                    onLiveTrackingRequested: trackingDialog.open()
                    onLinkRequested: steamDialog.open()
                }
                Item {
                    width: parent.width
                    height: 18
                    visible: players.count > 0
                    GameCaption { anchors.left: parent.left; text: "PLAYER" }
                    GameCaption { anchors.right: parent.right; text: "RANKS · K/D · HS · WIN" }
                }
                Rectangle { width: parent.width; height: 1; color: AppTheme.colors.border; visible: players.count > 0 }
                Column {
                    id: rows
                    width: parent.width
                    Repeater {
                        id: players
                        model: view.roster ? view.roster.players : []
                        delegate: PlayerRow {
                            required property var modelData
                            width: rows.width
                            player: modelData
                            selected: view.wide && view.selectedUserId === modelData.userId
                            liveGame: view.activity[modelData.userId] ?? ""
                            onActivated: userId => view.selectedUserId = userId
                        }
                    }
                }
                AppText {
                    width: parent.width
                    visible: players.count > 0
                    text: "Click a player for the full picture. Ratings by Leetify, matches and levels by FACEIT, reputation on "
                          + GameRoomModule.reputationDomain + "."
                    textStyle: AppTypography.bodySmall
                    color: AppTheme.colors.textMuted
                    wrapMode: Text.Wrap
                }
                Column {
                    objectName: "emptyRoom"
                    width: parent.width
                    visible: players.count === 0
                    topPadding: 48
                    spacing: 8
                    MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "sports_esports"; size: 56; color: AppTheme.colors.textMuted }
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "No Steam accounts linked yet"
                        textStyle: AppTypography.titleMedium
                    }
                    AppText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Link yours and this room becomes the squad's CS2 dashboard."
                        textStyle: AppTypography.bodySmall
                        color: AppTheme.colors.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    Rectangle {
        x: rosterArea.width
        width: 1
        height: parent.height
        color: AppTheme.colors.border
        visible: rosterArea.visible && detailPane.visible
    }

    PlayerDetailView {
        id: detailPane
        objectName: "playerDetail"
        visible: view.selectedUserId !== "" && view.serverId !== ""
        x: view.wide ? parent.width - 440 : 0
        width: view.wide ? 440 : parent.width
        height: parent.height
        serverId: view.serverId
        userId: view.selectedUserId
        detail: watch.detail
        showBack: !view.wide
        onBackRequested: {
            view.selectedUserId = ""
            view.enter()
        }
        onOpenRequested: url => GameRoomModule.openExternal(url)
    }

    SteamConnectScreen { id: steamDialog }
    GsiSetupDialog {
        id: trackingDialog
        channelId: view.channelId
        onLinkRequested: steamDialog.open()
    }
}

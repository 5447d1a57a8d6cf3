import QtQuick
import QtQuick.Templates as T
import Ostrel

// The members of a server, online ones first, each group in list order and left out when empty.
Rectangle {
    id: panel
    property string serverId
    property ServerSession session: AppContainer.serverSession
    // Raised by a secondary click on a member, for the user context menu.
    signal memberMenuRequested(var member, point position)

    readonly property MembersNotifier members: {
        if (!session || serverId.length === 0)
            return null
        session.familyRevision
        return session.members(serverId)
    }
    // What is drawn; taken from the server's member list unless given.
    property string loadStatus: members ? members.status : "loading"
    property var online: members ? members.online : []
    property var offline: members ? members.offline : []
    readonly property var onlineEntries: _entries(online)
    readonly property var offlineEntries: _entries(offline)
    function _entries(members) {
        const list = []
        for (const member of members) {
            const m = member
            list.push({ member: m, menu: (tile, position) => panel.openMemberMenu(tile, m, position),
                        serverId: panel.serverId, moderation: moderationActions })
        }
        return list
    }
    // The moderation actions offered on a member ({ onChangeRole, onKick, onBan }), or null for none.
    // Everyone is offered them; the backend refuses those without the right, worded per action.
    property var moderationFor: member => ({
        onChangeRole: () => moderationActions.changeRole(panel.serverId, member),
        onKick: () => moderationActions.kick(panel.serverId, member),
        onBan: () => moderationActions.ban(panel.serverId, member)
    })
    // `position` is in the window's coordinates.
    function openMemberMenu(tile, member, position) {
        panel.memberMenuRequested(member, position)
        const local = tile.mapFromItem(null, position.x, position.y)
        PersonMenus.showUserContextMenu(tile, MemberRules.shownName(member), local, member.userId,
                                        member.username ?? "", member.avatarUrl ?? "", panel.serverId,
                                        typeof panel.moderationFor === "function" ? panel.moderationFor(member) : null)
    }

    color: AppTheme.colors.surface

    AppText {
        id: title
        anchors { left: parent.left; leftMargin: 16; top: parent.top; topMargin: 14 }
        text: "Members"
        textStyle: AppTypography.titleSmall
        lineHeight: 1
    }

    AppSpinner {
        anchors.centerIn: parent
        visible: panel.loadStatus === "loading"
    }
    ApiErrorView {
        anchors { left: parent.left; right: parent.right; top: title.bottom; bottom: parent.bottom }
        visible: panel.loadStatus === "error"
        error: panel.members ? panel.members.error : undefined
        retryable: true
        onRetryRequested: if (panel.members) panel.members.rebuild()
    }

    Flickable {
        anchors { left: parent.left; right: parent.right; top: title.bottom; topMargin: 8; bottom: parent.bottom }
        visible: panel.loadStatus === "data"
        contentHeight: groups.implicitHeight + 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: AppScrollBar {}

        Column {
            id: groups
            width: parent.width

            GroupHeading {
                objectName: "onlineHeading"
                visible: panel.online.length > 0
                text: "ONLINE — " + panel.online.length
            }
            Repeater {
                model: panel.onlineEntries
                delegate: MemberTile {
                    id: onlineTile
                    required property var modelData
                    width: parent ? parent.width : 0
                    member: modelData.member
                    serverId: modelData.serverId
                    moderation: modelData.moderation
                    onMenuRequested: position => modelData.menu(onlineTile, position)
                }
            }
            GroupHeading {
                objectName: "offlineHeading"
                visible: panel.offline.length > 0
                text: "OFFLINE — " + panel.offline.length
            }
            Repeater {
                model: panel.offlineEntries
                delegate: MemberTile {
                    id: offlineTile
                    required property var modelData
                    width: parent ? parent.width : 0
                    member: modelData.member
                    serverId: modelData.serverId
                    moderation: modelData.moderation
                    onMenuRequested: position => modelData.menu(offlineTile, position)
                }
            }
        }
    }

    ModerationActions {
        id: moderationActions
    }

    component GroupHeading: AppText {
        leftPadding: 16
        topPadding: 12
        bottomPadding: 4
        textStyle: AppTypography.labelSmall
        color: AppTheme.colors.textMuted
    }
}

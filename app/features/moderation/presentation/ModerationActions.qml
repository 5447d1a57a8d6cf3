import QtQuick
import Ostrel

// The moderation flows on a member of a server: change role, kick and ban, with their dialogs,
// confirmations and toasts. Each takes the server id and the member (a serverMemberInfo or a map
// with userId, roleId and the name fields); the backend decides who may, and its refusal becomes
// a message. One instance serves a whole window:
//
//   ModerationActions { id: moderation }
//   onKick: moderation.kick(serverId, member)
Item {
    id: actions
    objectName: "moderationActions"

    function _name(member) {
        return MemberRules.shownName(member)
    }
    function _roleOf(member) {
        return member && member.roleId ? String(member.roleId) : ""
    }
    function _failed(error, verb, name) {
        AppOverlay.showToast(actions, ModerationModule.moderationError(error, verb, name), ToastKind.Info)
    }

    function changeRole(serverId, member) {
        const roles = ModerationModule.roles(serverId)
        if (!roles)
            return
        if (roles.status === "error")
            roles.refresh()
        const name = actions._name(member)
        const current = actions._roleOf(member)
        const userId = member.userId
        picker.roles = roles
        picker.memberName = name
        picker.currentRoleId = current
        picker.whenChosen = chosen => {
            if (chosen === current)
                return
            ModerationModule.setMemberRoleFromView(serverId, userId, chosen).then(result => {
                if (result.ok)
                    AppOverlay.showToast(actions, "Updated " + name, ToastKind.Info)
                else
                    actions._failed(result.error, "changeRole", name)
            })
        }
        picker.open()
    }

    function kick(serverId, member) {
        const name = actions._name(member)
        const userId = member.userId
        AppOverlay.showConfirmDialog(actions, "Kick member?", name + " can rejoin with a new invite.", "Kick")
            .then(confirmed => {
                if (!confirmed)
                    return
                ModerationModule.kickFromView(serverId, userId).then(result => {
                    if (result.ok)
                        AppOverlay.showToast(actions, "Kicked " + name, ToastKind.Info)
                    else
                        actions._failed(result.error, "kick", name)
                })
            })
    }

    function ban(serverId, member) {
        const name = actions._name(member)
        const userId = member.userId
        banDialog.memberName = name
        banDialog.whenBanned = reason => {
            ModerationModule.banFromView(serverId, userId, reason).then(result => {
                if (result.ok)
                    AppOverlay.showToast(actions, "Banned " + name, ToastKind.Info)
                else
                    actions._failed(result.error, "ban", name)
            })
        }
        banDialog.open()
    }

    RolePickerDialog {
        id: picker
    }
    BanDialog {
        id: banDialog
    }
}

pragma Singleton
import QtQuick
import Ostrel

// The ways to act on a person from anywhere: the person menu at the pointer and the profile card.
//
//   PersonMenus.showUserContextMenu(item, "Bob", Qt.point(x, y), "u2", "bob", "", serverId,
//                                   { onChangeRole: () => …, onKick: () => …, onBan: () => … })
//   PersonMenus.showUserProfileDialog(item, "u2", "Bob", "", serverId)
QtObject {
    id: menus

    // `position` is in `context`'s coordinates. The callbacks are optional; moderation lines appear
    // only when `onChangeRole` is given.
    function showUserContextMenu(context, displayName, position, userId, username, avatarUrl, serverId, callbacks) {
        const root = menus._rootOf(context)
        if (!root || !userId)
            return null
        const options = callbacks || {}
        const items = PersonRules.userMenuItems(userId, typeof options.onChangeRole === "function",
                                                typeof options.onKick === "function",
                                                typeof options.onBan === "function")
        const scene = context.mapToItem(null, position.x, position.y)
        const menu = menus._component("UserContextMenu.qml").createObject(root, {
            displayName: displayName, username: username || "", items: items, x: scene.x, y: scene.y })
        // Opened from the keyboard, the keyboard goes back to where it was.
        const hadFocus = context.activeFocus === true
        menu.closed.connect(() => {
            if (hadFocus && menus._shown(context))
                context.forceActiveFocus(Qt.PopupFocusReason)
            menu.destroy()
        })
        menu.chosen.connect(key => {
            // After the menu has gone, so that what the action opens takes the keyboard from it.
            Qt.callLater(() => menus._act(key, context, userId, displayName, avatarUrl || "", serverId || "", options))
        })
        menu.open()
        return menu
    }

    function showUserProfileDialog(context, userId, fallbackName, fallbackAvatarUrl, serverId) {
        const root = menus._rootOf(context)
        if (!root || !userId)
            return null
        const dialog = menus._component("UserProfileDialog.qml").createObject(root, {
            context: context, userId: userId, fallbackName: fallbackName || "",
            fallbackAvatarUrl: fallbackAvatarUrl || "", serverId: serverId || "" })
        dialog.closed.connect(() => dialog.destroy())
        dialog.open()
        return dialog
    }

    // Copy, block and unblock, as the menu and the card's "More" offer them.
    function copyUserId(context, userId) {
        ServerRules.copyToClipboard(userId)
        AppOverlay.showToast(context, "User ID copied", ToastKind.Success)
    }
    function block(context, userId, name) {
        AppOverlay.showConfirmDialog(context, "Block " + name + "?",
                                     "They won't be able to message you, and any friendship between you ends. "
                                     + "You can undo this from Friends → Blocked.", "Block")
            .then(confirmed => {
                if (!confirmed)
                    return
                FriendsModule.blockFromView(userId).then(result => {
                    if (result.ok)
                        AppOverlay.showToast(context, "Blocked " + name, ToastKind.Success)
                    else
                        AppOverlay.showToast(context, "Could not block " + name, ToastKind.Error)
                })
            })
    }
    function unblock(context, userId, name) {
        FriendsModule.unblockFromView(userId).then(result => {
            if (result.ok)
                AppOverlay.showToast(context, "Unblocked " + name, ToastKind.Success)
            else
                AppOverlay.showToast(context, "Could not unblock " + name, ToastKind.Error)
        })
    }

    // Opens (or starts) the conversation with `userId` and goes there; `onOpened` runs first when given.
    function openConversation(context, userId, onOpened) {
        DmsModule.openDmFromView(userId).then(result => {
            if (!result.ok) {
                AppOverlay.showToast(context, "Could not open a DM with this user", ToastKind.Error)
                return
            }
            if (typeof onOpened === "function")
                onOpened()
            AppContainer.router.go("/dm/" + result.value)
        })
    }

    function _act(key, context, userId, name, avatarUrl, serverId, options) {
        // The menu's owner may have gone while the menu was open (a row scrolled away, a page left).
        if (!menus._shown(context))
            return
        if (key === "viewProfile")
            menus.showUserProfileDialog(context, userId, name, avatarUrl, serverId)
        else if (key === "sendMessage")
            menus.openConversation(context, userId, null)
        else if (key === "copyId")
            menus.copyUserId(context, userId)
        else if (key === "block")
            menus.block(context, userId, name)
        else if (key === "unblock")
            menus.unblock(context, userId, name)
        else if (key === "changeRole")
            options.onChangeRole()
        else if (key === "kick" && typeof options.onKick === "function")
            options.onKick()
        else if (key === "ban" && typeof options.onBan === "function")
            options.onBan()
    }

    // The window's content item that holds `context`: popups are laid over the whole window.
    function _rootOf(context) {
        let item = context
        while (item && item.parent)
            item = item.parent
        return item
    }
    function _shown(context) {
        return !!context && context.visible === true && menus._rootOf(context) !== context
    }

    // The menu and the dialog are made from their files on first use: a singleton that names the
    // module's own types is loaded together with them, and they name the singleton back.
    property var _components: ({})
    function _component(file) {
        if (!menus._components[file])
            menus._components[file] = Qt.createComponent(file)
        return menus._components[file]
    }
}

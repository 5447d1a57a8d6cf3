import QtQuick
import QtQuick.Templates as T
import Ostrel

// The profile card in a modal dialog at most 360 wide. It takes the keyboard on opening and gives it
// back on closing; Escape closes it.
T.Popup {
    id: dialog
    // The item the card was opened from: toasts of its actions appear in its window.
    property Item context
    property string userId
    property string fallbackName
    property string fallbackAvatarUrl
    property string serverId
    readonly property alias loader: cardLoader

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(360, parent ? parent.width - 32 : 360)
    height: Math.min(implicitHeight, parent ? parent.height * 0.9 : implicitHeight)
    implicitHeight: content.implicitHeight

    T.Overlay.modal: Rectangle { color: AppTheme.colors.scrim }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.duration; easing.type: Motion.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.duration; easing.type: Motion.easing }
    }
    background: Rectangle {
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 12
        clip: true
    }

    ProfileCardLoader {
        id: cardLoader
        userId: dialog.userId
        fallbackName: dialog.fallbackName
        fallbackAvatarUrl: dialog.fallbackAvatarUrl
        serverId: dialog.serverId
        // The server's roles give the card its role pill; they load once per server and stay.
        readonly property RolesNotifier serverRoles: {
            ModerationModule.revision
            return dialog.serverId.length > 0 ? ModerationModule.roles(dialog.serverId) : null
        }
        roles: serverRoles ? serverRoles.roles : []
    }

    UserProfileCardContent {
        id: content
        width: dialog.width
        focus: true
        userId: dialog.userId
        content: cardLoader.content
        status: cardLoader.status
        errorText: cardLoader.errorText
        onRetryRequested: cardLoader.retry()
        context: dialog.context ? dialog.context : content
        onCloseRequested: dialog.close()
    }

    property Item _returnFocus: null
    onAboutToShow: _returnFocus = content.Window.activeFocusItem
    onOpened: content.takeFocus()
    onClosed: {
        const back = dialog._returnFocus
        dialog._returnFocus = null
        if (back)
            back.forceActiveFocus(Qt.PopupFocusReason)
    }
}

import QtQuick
import Ostrel

// A small menu button on a member row that offers the moderation flows on that member.
ToneIconButton {
    id: button
    property string serverId
    property var member
    property ModerationActions moderation: null
    // Shown while the row is pointed at or has the keyboard; it stays hoverable while hidden.
    property bool shown: false

    readonly property string memberName: member ? MemberRules.shownName(member) : ""

    objectName: "memberActions"
    opacity: shown || hovered || activeFocus || menu.visible ? 1 : 0
    focusPolicy: Qt.TabFocus
    iconName: "more_vert"
    tip: "Moderate"
    Accessible.name: "Moderate " + memberName
    onClicked: menu.popup(button, 0, button.height)

    NavMenu {
        id: menu
        objectName: "memberActionsMenu"
        NavMenuItem {
            text: "Change role"
            iconName: "shield"
            run: () => button.moderation.changeRole(button.serverId, button.member)
        }
        NavMenuItem {
            text: "Kick from server"
            iconName: "person_remove"
            iconColor: AppTheme.colors.warning
            run: () => button.moderation.kick(button.serverId, button.member)
        }
        NavMenuItem {
            text: "Ban"
            iconName: "block"
            danger: true
            run: () => button.moderation.ban(button.serverId, button.member)
        }
    }
}

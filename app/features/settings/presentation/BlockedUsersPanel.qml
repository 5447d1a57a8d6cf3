pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ostrel

// The people this account has blocked, each with a way back.
ColumnLayout {
    id: panel
    readonly property BlockedUsersNotifier blocked: FriendsModule.blockedUsersProvider
    readonly property var people: blocked ? blocked.items : []
    // A reload keeps showing the list it had; only a first load or failure without one replaces it.
    readonly property string shown: !blocked ? "loading"
        : blocked.hasValue ? (people.length > 0 ? "data" : "empty")
        : blocked.status === "error" ? "error" : "loading"
    spacing: 8

    function unblock(person: var) {
        FriendsModule.unblockFromView(person.userId).then(result => {
            if (!result.ok)
                AppOverlay.showToast(panel, FriendlyErrors.friendlyApiError(result.error, "Could not unblock them."),
                                     ToastKind.Error)
        })
    }

    AppText {
        objectName: "blockedUsersLoading"
        visible: panel.shown === "loading"
        Layout.fillWidth: true
        text: "Loading…"
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.textSecondary
    }
    AppText {
        objectName: "blockedUsersError"
        visible: panel.shown === "error"
        Layout.fillWidth: true
        text: panel.blocked ? FriendlyErrors.friendlyApiError(panel.blocked.error, "Could not load your blocked list.") : ""
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.danger
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    AppText {
        objectName: "blockedUsersEmpty"
        visible: panel.shown === "empty"
        Layout.fillWidth: true
        text: "You have not blocked anyone. Blocking someone from their profile stops their messages and hides your activity from them."
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.textSecondary
        wrapMode: Text.Wrap
    }

    AppText {
        visible: panel.shown === "data"
        Layout.fillWidth: true
        text: "Blocked — " + panel.people.length
        textStyle: AppTypography.labelSmall
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: AppTheme.colors.textSecondary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Rectangle {
        objectName: "blockedUsersList"
        visible: panel.shown === "data"
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight + 2
        radius: 8
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border

        Column {
            id: rows
            x: 1
            y: 1
            width: parent.width - 2
            Repeater {
                model: panel.people
                delegate: Item {
                    id: row
                    required property var modelData
                    width: rows.width
                    height: 48
                    UserAvatar {
                        id: avatar
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        size: 24
                        userId: row.modelData.userId
                        displayName: row.modelData.name
                        avatarUrl: row.modelData.avatarUrl ?? ""
                        Accessible.ignored: true
                    }
                    Column {
                        anchors.left: avatar.right
                        anchors.leftMargin: 10
                        anchors.right: unblockButton.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        AppText {
                            width: parent.width
                            text: row.modelData.name
                            textStyle: AppTypography.bodyMedium
                            color: AppTheme.colors.text
                            elide: Text.ElideRight
                        }
                        AppText {
                            width: parent.width
                            text: "@" + row.modelData.username
                            textStyle: AppTypography.bodySmall
                            color: AppTheme.colors.textSecondary
                            elide: Text.ElideRight
                        }
                    }
                    AppButton {
                        id: unblockButton
                        objectName: "unblock-" + row.modelData.userId
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "outlined"
                        text: "Unblock"
                        Accessible.name: "Unblock " + row.modelData.name
                        onClicked: panel.unblock(row.modelData)
                    }
                }
            }
        }
    }
}

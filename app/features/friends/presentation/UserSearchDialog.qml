pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// "Find Users": searches people by name while the user types, and from each hit sends a friend
// request or opens the conversation. A row shows a spinner while its request is on its way.
AppDialog {
    id: dialog
    // The search state; a new one for every opening, so nothing typed or found carries over.
    property UserSearch search: null
    readonly property var results: search ? search.results : []

    title: "Find Users"
    iconName: "person_search"
    maxWidth: 480

    Component {
        id: searchMaker
        UserSearch {
            onFailed: message => AppOverlay.showToast(dialog, message, ToastKind.Error)
            onConversationOpened: conversationId => {
                dialog.close()
                AppContainer.router.go("/dm/" + conversationId)
            }
        }
    }

    onAboutToShow: {
        if (search)
            search.destroy()
        search = searchMaker.createObject(dialog) as UserSearch
        queryField.text = ""
    }
    onOpened: queryField.forceActiveFocus()
    onClosed: if (search) search.close()

    ColumnLayout {
        Layout.fillWidth: true
        // 520 high at most with the header and the footer.
        Layout.preferredHeight: 520 - 40 - 52 - 32
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 36
            radius: 6
            color: AppTheme.colors.surface
            border.color: queryField.activeFocus ? AppTheme.colors.focusRing : AppTheme.colors.border
            MaterialIcon {
                id: searchIcon
                anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                name: "search"
                size: 18
                color: AppTheme.colors.textMuted
            }
            TextInput {
                id: queryField
                objectName: "userSearchField"
                anchors { left: searchIcon.right; leftMargin: 8; right: parent.right; rightMargin: searching.visible ? 34 : 10; verticalCenter: parent.verticalCenter }
                focus: true
                clip: true
                color: AppTheme.colors.text
                selectionColor: AppTheme.colors.accentSoft
                selectByMouse: true
                font: AppTypography.bodyMedium.font
                Accessible.role: Accessible.EditableText
                Accessible.name: "Search by username"
                Accessible.focusable: true
                onTextChanged: if (dialog.search) dialog.search.text = text
                Keys.onDownPressed: resultList.enterFirst()
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: queryField.text.length === 0
                    Accessible.ignored: true
                    text: "Search by username..."
                    textStyle: AppTypography.bodyMedium
                    color: AppTheme.colors.textMuted
                    lineHeight: 1
                }
            }
            AppSpinner {
                id: searching
                objectName: "searchSpinner"
                anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                visible: dialog.search !== null && dialog.search.searching
                size: 14
            }
        }
        AppText {
            objectName: "searchError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.search ? dialog.search.errorText : ""
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.danger
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            AppText {
                objectName: "searchEmpty"
                anchors.centerIn: parent
                visible: dialog.results.length === 0
                text: dialog.search ? dialog.search.emptyText : "Type a username to search"
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textMuted
            }
            ListView {
                id: resultList
                objectName: "userSearchResults"
                anchors.fill: parent
                visible: dialog.results.length > 0
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.results
                T.ScrollBar.vertical: AppScrollBar {}
                function enterFirst() {
                    const first = itemAtIndex(0) as ResultRow
                    if (first)
                        first.forceActiveFocus(Qt.TabFocusReason)
                }
                delegate: ResultRow {}
            }
        }
    }

    actions: [
        AppDialogAction {
            objectName: "closeSearch"
            label: "Close"
            onClicked: dialog.close()
        }
    ]

    // One person found: avatar, names, and what can be done with them.
    component ResultRow: FocusScope {
        id: row
        required property var modelData
        required property int index
        readonly property bool busy: {
            const s = dialog.search
            if (!s)
                return false
            s.busyMarks
            return s.isBusy(modelData.id)
        }
        objectName: "userResult-" + modelData.username
        width: ListView.view ? ListView.view.width : 0
        height: 52
        activeFocusOnTab: true
        Accessible.role: Accessible.ListItem
        Accessible.name: modelData.name + ", @" + modelData.username
        Keys.onDownPressed: {
            const next = ListView.view.itemAtIndex(index + 1)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
        Keys.onUpPressed: {
            const previous = ListView.view.itemAtIndex(index - 1)
            if (previous)
                previous.forceActiveFocus(Qt.TabFocusReason)
            else
                queryField.forceActiveFocus(Qt.TabFocusReason)
        }
        onActiveFocusChanged: if (activeFocus && ListView.view) ListView.view.positionViewAtIndex(index, ListView.Contain)
        // The person menu from a found row: secondary click, Menu or Shift+F10.
        function openPersonMenu(x: real, y: real) {
            PersonMenus.showUserContextMenu(row, row.modelData.name, Qt.point(x, y), row.modelData.id,
                                            row.modelData.username, row.modelData.avatarUrl ?? "", "", null)
        }
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                row.openPersonMenu(row.width / 2, row.height / 2)
                event.accepted = true
            }
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: point => row.openPersonMenu(point.position.x, point.position.y)
        }

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: rowHover.hovered || row.activeFocus ? AppTheme.colors.hover : "transparent"
        }
        HoverHandler { id: rowHover }
        FocusHalo {
            radius: 8
            shown: row.activeFocus && !addButton.activeFocus && !messageButton.activeFocus
        }

        UserAvatar {
            id: avatar
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            size: 36
            userId: row.modelData.id
            displayName: row.modelData.name
            avatarUrl: row.modelData.avatarUrl ?? ""
            Accessible.ignored: true
        }
        Column {
            anchors { left: avatar.right; leftMargin: 10; right: actions.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            AppText {
                width: parent.width
                text: row.modelData.name
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.text
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            AppText {
                width: parent.width
                text: "@" + row.modelData.username
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        Row {
            id: actions
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            spacing: 6

            AppSpinner {
                objectName: "rowBusy"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.busy
                size: 16
                Accessible.role: Accessible.Indicator
                Accessible.name: "Busy"
            }
            IconButton {
                id: addButton
                objectName: "addFriendButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.busy && row.modelData.friendshipStatus === "none"
                iconName: "person_add"
                tip: "Add Friend"
                Keys.onSpacePressed: clicked()
                onClicked: dialog.search.addFriend(row.modelData.id, row.modelData.username)
            }
            MaterialIcon {
                objectName: "friendsMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.busy && row.modelData.friendshipStatus === "friends"
                name: "check"
                size: 18
                color: AppTheme.colors.statusOnline
                Accessible.role: Accessible.StaticText
                Accessible.name: "Friends"
            }
            AppText {
                objectName: "friendshipText"
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.busy && text.length > 0
                text: row.modelData.friendshipStatus === "pending_outgoing" ? "Pending"
                    : row.modelData.friendshipStatus === "pending_incoming" ? "Accept?" : ""
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
            }
            IconButton {
                id: messageButton
                objectName: "sendMessageButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.busy
                iconName: "chat"
                tip: "Send Message"
                Keys.onSpacePressed: clicked()
                onClicked: dialog.search.sendMessage(row.modelData.id)
            }
        }
    }
}

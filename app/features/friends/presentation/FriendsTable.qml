pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ostrel

// The segmented table of friends, requests and blocked people, with a filter over them.
FocusScope {
    id: table
    readonly property FriendsTableState tableState: FriendsTableState {}
    readonly property var segments: [{ value: "all", label: "All" }, { value: "online", label: "Online" },
                                     { value: "pending", label: "Pending" }, { value: "blocked", label: "Blocked" }]

    function report(promise: var, failure: string, success: string) {
        promise.then(result => {
            if (!result.ok)
                AppOverlay.showToast(table, failure, ToastKind.Error)
            else if (success.length > 0)
                AppOverlay.showToast(table, success, ToastKind.Success)
        })
    }
    function act(action: string, row: var) {
        if (action === "accept")
            report(FriendsModule.acceptRequestFromView(row.friendshipId), "Could not accept that request", "")
        else if (action === "reject")
            report(FriendsModule.rejectRequestFromView(row.friendshipId), "Could not update that request", "")
        else if (action === "message")
            openConversation(row)
        else if (action === "remove")
            removeFriend(row)
        else if (action === "unblock")
            report(FriendsModule.unblockFromView(row.userId), "Could not unblock that person", "Unblocked " + row.name)
    }
    function openConversation(row: var) {
        DmsModule.openDmFromView(row.userId).then(result => {
            if (!result.ok)
                AppOverlay.showToast(table, "Could not open that conversation", ToastKind.Error)
            else if (table.visible)
                AppContainer.router.go("/dm/" + result.value)
        })
    }
    function removeFriend(row: var) {
        AppOverlay.showConfirmDialog(table, "Remove friend?", row.name + " will be removed from your friends.", "Remove")
            .then(confirmed => {
                if (confirmed)
                    table.report(FriendsModule.removeFriendFromView(row.userId), "Could not remove that friend", "")
            })
    }

    Keys.onEscapePressed: (event) => {
        if (filterField.text.length > 0) {
            filterField.text = ""
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    RowLayout {
        id: toolbar
        width: parent.width
        height: 32
        spacing: 4
        Repeater {
            model: table.segments
            delegate: AppButton {
                id: segmentButton
                required property var modelData
                required property int index
                readonly property int count: table.tableState.counts[modelData.value] ?? 0
                objectName: "segment-" + modelData.value
                focus: index === 0
                kind: table.tableState.segment === modelData.value ? "filled" : "text"
                text: modelData.label + (count > 0 ? "  " + count : "")
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label + (count > 0 ? ", " + count : "")
                Accessible.checked: table.tableState.segment === modelData.value
                onClicked: table.tableState.segment = modelData.value
            }
        }
        Item { Layout.fillWidth: true }
        AppTextField {
            id: filterField
            objectName: "friendsFilter"
            Layout.preferredWidth: 200
            placeholderText: "Filter"
            Accessible.name: "Filter"
            onTextChanged: table.tableState.filter = text
        }
    }

    Item {
        id: body
        anchors.top: toolbar.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: parent.width

        ApiErrorView {
            readonly property var holder: table.tableState.segment === "pending"
                ? FriendsModule.pendingRequestsProvider
                : table.tableState.segment === "blocked" ? FriendsModule.blockedUsersProvider : FriendsModule.friendsProvider
            anchors.centerIn: parent
            width: Math.min(parent.width, 420)
            visible: table.tableState.view === "error"
            error: holder ? holder.error : undefined
            retryable: true
            onRetryRequested: holder.refresh()
        }

        Column {
            objectName: "friendsEmpty"
            anchors.centerIn: parent
            visible: table.tableState.view === "empty"
            spacing: 6
            readonly property var texts: table.tableState.segment === "pending"
                ? ["mail", "Nothing pending", "Requests you send or receive appear here."]
                : table.tableState.segment === "blocked"
                ? ["block", "Nobody blocked", "Blocked people cannot message you or see your activity."]
                : table.tableState.filter.length > 0
                ? ["people", "No one matches that", "Try a different name or username."]
                : ["people", "No friends yet", "Add someone and they will show up here."]
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: parent.texts[0]
                size: 40
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: parent.texts[1]
                textStyle: AppTypography.titleMedium
                color: AppTheme.colors.text
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: parent.texts[2]
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textSecondary
            }
        }
        Flickable {
            id: scroller
            objectName: "friendsList"
            anchors.fill: parent
            visible: table.tableState.view === "list"
            contentHeight: listColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: listColumn
                width: scroller.width

                SectionLabel {
                    visible: table.tableState.segment !== "blocked" && table.tableState.incomingRows.length > 0
                    text: (table.tableState.segment === "pending" ? "INCOMING — " : "INCOMING REQUESTS — ")
                          + table.tableState.incomingRows.length
                }
                Repeater {
                    model: table.tableState.segment === "blocked" ? [] : table.tableState.incomingRows
                    delegate: PersonRow {
                        required property var modelData
                        row: modelData
                        onActionRequested: (action) => table.act(action, modelData)
                        kind: "incoming"
                    }
                }
                Item {
                    width: 1
                    height: 12
                    visible: table.tableState.incomingRows.length > 0
                             && (table.tableState.segment !== "pending" || table.tableState.sentRows.length > 0)
                }
                SectionLabel {
                    visible: table.tableState.segment === "pending" && table.tableState.sentRows.length > 0
                    text: "SENT — " + table.tableState.sentRows.length
                }
                Repeater {
                    model: table.tableState.segment === "pending" ? table.tableState.sentRows : []
                    delegate: PersonRow {
                        required property var modelData
                        row: modelData
                        onActionRequested: (action) => table.act(action, modelData)
                        kind: "sent"
                    }
                }
                ColumnHeader {
                    visible: table.tableState.segment === "all" || table.tableState.segment === "online"
                }
                Repeater {
                    model: table.tableState.segment === "all" || table.tableState.segment === "online" ? table.tableState.friendRows : []
                    delegate: PersonRow {
                        required property var modelData
                        row: modelData
                        onActionRequested: (action) => table.act(action, modelData)
                        kind: "friend"
                    }
                }
                Repeater {
                    model: table.tableState.segment === "blocked" ? table.tableState.blockedRows : []
                    delegate: PersonRow {
                        required property var modelData
                        row: modelData
                        onActionRequested: (action) => table.act(action, modelData)
                        kind: "blocked"
                    }
                }
            }
        }
    }

    component SectionLabel: AppText {
        width: parent ? parent.width : 0
        height: 28
        verticalAlignment: Text.AlignVCenter
        textStyle: AppTypography.labelSmall
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: AppTheme.colors.textSecondary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component ColumnHeader: Row {
        id: columnHeader
        width: parent ? parent.width : 0
        height: 28
        Repeater {
            model: [["PERSON", -1], ["STATUS", 150], ["MUTUAL SERVERS", 120], ["LAST SEEN", 110], ["ACTIONS", 72]]
            delegate: AppText {
                required property var modelData
                width: modelData[1] < 0 ? columnHeader.width - 452 : modelData[1]
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: modelData[0]
                textStyle: AppTypography.labelSmall
                color: AppTheme.colors.textMuted
            }
        }
    }

    // One person in any of the views: friend, incoming or sent request, or blocked.
    component PersonRow: Rectangle {
        id: personRow
        property var row
        property string kind
        signal actionRequested(string action)
        readonly property bool hovered: hover.hovered
        width: parent ? parent.width : 0
        height: 36
        color: hovered ? AppTheme.colors.surfaceHigh : "transparent"
        radius: 4
        Accessible.role: Accessible.Row
        Accessible.name: row.name

        HoverHandler { id: hover }
        // Beneath the row's buttons: a secondary click, a long press or the menu key on the row opens
        // the person menu.
        UserContextMenuTarget {
            objectName: "personMenuTarget-" + personRow.row.userId
            anchors.fill: parent
            activeFocusOnTab: true
            userId: personRow.row.userId
            displayName: personRow.row.name
            username: personRow.row.username ?? ""
            avatarUrl: personRow.row.avatarUrl ?? ""
        }

        Row {
            anchors.fill: parent
            Item {
                width: personRow.width - 452
                height: parent.height
                UserAvatar {
                    id: rowAvatar
                    anchors.left: parent.left
                    anchors.leftMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    size: 22
                    userId: personRow.row.userId
                    displayName: personRow.row.name
                    avatarUrl: personRow.row.avatarUrl ?? ""
                    status: personRow.kind === "friend" ? Math.max(0, Math.min(3, personRow.row.status)) : 0
                    Accessible.ignored: true
                }
                Row {
                    anchors.left: rowAvatar.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    AppText {
                        id: rowName
                        width: Math.min(implicitWidth, parent.width * 0.6)
                        text: personRow.row.name
                        textStyle: AppTypography.bodyMedium
                        color: AppTheme.colors.text
                        elide: Text.ElideRight
                    }
                    AppText {
                        width: parent.width - rowName.width - 6
                        text: "@" + personRow.row.username
                        textStyle: AppTypography.bodySmall
                        color: AppTheme.colors.textSecondary
                        elide: Text.ElideRight
                    }
                }
            }
            AppText {
                width: 150
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: personRow.kind === "blocked" ? "Blocked" : personRow.row.statusLabel
                textStyle: AppTypography.bodySmall
                color: personRow.kind === "friend" && personRow.row.status > 0 ? AppTheme.colors.text
                                                                              : AppTheme.colors.textMuted
            }
            AppText {
                width: 120
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: personRow.kind === "friend" ? personRow.row.mutualText : ""
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
            }
            AppText {
                width: 110
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: personRow.kind === "blocked" ? "—" : personRow.row.lastSeenText
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
            }
            Row {
                width: 72
                height: parent.height
                spacing: 4
                opacity: personRow.hovered ? 1 : 0.35
                IconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: personRow.kind === "incoming"
                    iconName: "check"
                    tip: "Accept"
                    onClicked: personRow.actionRequested("accept")
                }
                IconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: personRow.kind === "incoming" || personRow.kind === "sent"
                    iconName: "close"
                    tip: personRow.kind === "incoming" ? "Decline" : "Cancel"
                    onClicked: personRow.actionRequested("reject")
                }
                IconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: personRow.kind === "friend"
                    iconName: "chat"
                    tip: "Message"
                    onClicked: personRow.actionRequested("message")
                }
                IconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: personRow.kind === "friend"
                    iconName: "person_remove"
                    tip: "Remove friend"
                    onClicked: personRow.actionRequested("remove")
                }
                IconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: personRow.kind === "blocked"
                    iconName: "lock_open"
                    tip: "Unblock"
                    onClicked: personRow.actionRequested("unblock")
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// The sidebar when no server is selected: the "Direct messages" header with "New DM", the way to
// the friends page, the conversations, and the signed-in user's panel at the bottom.
Rectangle {
    id: panel
    // The conversations (a DmsNotifier, or a stand-in with its properties for a preview).
    property var dms: DmsModule.dmsProvider
    // The signed-in user ({ id, displayName, avatarUrl, status }), or null.
    property var user: null
    property ServerSession session: AppContainer.serverSession
    signal settingsRequested()

    readonly property string loadStatus: !dms ? "loading" : dms.hasValue ? "data" : dms.status
    readonly property var conversations: dms && dms.hasValue ? dms.items : []

    function openSearch() {
        searchDialog.open()
    }

    color: AppTheme.colors.surface

    Item {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 40
        AppText {
            anchors { left: parent.left; leftMargin: 16; right: newDm.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: "Direct messages"
            textStyle: AppTypography.titleMedium
            lineHeight: 1
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        IconButton {
            id: newDm
            objectName: "newDmButton"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            iconName: "edit"
            tip: "New DM"
            Keys.onSpacePressed: clicked()
            onClicked: panel.openSearch()
        }
    }
    Rectangle {
        id: divider
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: 1
        color: AppTheme.colors.border
    }

    Item {
        id: friendsRow
        objectName: "friendsNavRow"
        readonly property bool selected: AppContainer.router.location.split("?")[0] === "/friends"
        readonly property bool regionCurrent: selected
        anchors { left: parent.left; right: parent.right; top: divider.bottom; topMargin: 8 }
        height: 28
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Friends"
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.focusable: true
        Accessible.onPressAction: open()
        Keys.onReturnPressed: open()
        Keys.onEnterPressed: open()
        Keys.onSpacePressed: open()
        Keys.onDownPressed: list.enterFirst()
        function open() {
            AppContainer.router.go("/friends")
        }

        Rectangle {
            anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
            radius: 6
            color: friendsRow.selected ? AppTheme.colors.surfaceHigh
                 : friendsMouse.containsMouse ? Qt.rgba(AppTheme.colors.surfaceHigh.r, AppTheme.colors.surfaceHigh.g,
                                                        AppTheme.colors.surfaceHigh.b, 0.5)
                 : "transparent"
            MaterialIcon {
                id: friendsIcon
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                name: "people"
                size: 18
                color: friendsRow.selected ? AppTheme.colors.text : AppTheme.colors.textSecondary
            }
            AppText {
                anchors { left: friendsIcon.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
                text: "Friends"
                textStyle: AppTypography.bodyMedium
                lineHeight: 1
                color: friendsRow.selected ? AppTheme.colors.text : AppTheme.colors.textSecondary
            }
        }
        FocusHalo {
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            radius: 8
            shown: friendsRow.activeFocus
        }
        MouseArea {
            id: friendsMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: friendsRow.open()
        }
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: friendsRow.bottom; topMargin: 8; bottom: userPanel.top }

        AppSpinner {
            anchors.centerIn: parent
            visible: panel.loadStatus === "loading"
        }
        // No retry here: the list loads again when the server says it changed.
        ApiErrorView {
            anchors.fill: parent
            visible: panel.loadStatus === "error"
            error: panel.dms ? panel.dms.error : undefined
            retryable: false
        }
        Column {
            objectName: "dmsEmpty"
            anchors.centerIn: parent
            width: parent.width - 24
            visible: panel.loadStatus === "data" && panel.conversations.length === 0
            spacing: 8
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "chat_bubble_outline"
                size: 32
                color: AppTheme.colors.textMuted
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "No direct messages yet"
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textSecondary
            }
            AppButton {
                objectName: "newMessageButton"
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "text"
                iconName: "add"
                text: "New Message"
                onClicked: panel.openSearch()
            }
        }
        ListView {
            id: list
            objectName: "dmList"
            anchors.fill: parent
            visible: panel.loadStatus === "data" && panel.conversations.length > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: AppScrollBar {}
            model: panel.conversations
            function enterFirst() {
                if (count === 0)
                    return
                positionViewAtBeginning()
                const first = itemAtIndex(0)
                if (first)
                    first.forceActiveFocus(Qt.TabFocusReason)
            }
            delegate: DmTile {
                required property var modelData
                required property int index
                objectName: "dmTile-" + modelData.id
                width: ListView.view ? ListView.view.width : 0
                conversation: modelData
                livePresence: PresenceModule.userPresenceProvider.presence
                onActiveFocusChanged: if (activeFocus && ListView.view) ListView.view.positionViewAtIndex(index, ListView.Contain)
            }
        }
    }

    UserPanel {
        id: userPanel
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        session: panel.session
        user: panel.user
        onSettingsRequested: panel.settingsRequested()
    }

    UserSearchDialog {
        id: searchDialog
    }
}

import QtQuick
import Ostrel

// The main pane of one channel: the header, the history (skeleton, error, empty view or the list),
// the typing line, the reply and edit banners and the composer; beside them, when a server is
// selected and the pane layout shows it, the server's members behind a splitter.
Item {
    id: screen
    property string channelId
    // The channel's message store (MessagesNotifier or a stand-in with its roles and operations).
    property var store: null
    // From the channel cache: the name (empty when the channel is not cached) and the type.
    property string channelName
    property string channelType: "text"
    readonly property bool channelCached: channelName !== ""
    property string currentUserId
    property bool serverSelected: false
    // The composer at the bottom, the members panel beside, and the bodies of voice and game channels.
    property Component composer: null
    property Component membersPanel: null
    property Component voiceView: null
    property Component gameView: null

    readonly property PaneLayoutNotifier panes: AppContainer.paneLayout
    readonly property string status: store ? store.status : "loading"
    readonly property var replyTarget: store ? store.replyTarget : null
    readonly property var editTarget: store ? store.editTarget : null
    // Below this width the messages become hard to read (the toolbar covers names, "(edited)" is
    // cut): the members panel then steps aside on its own and comes back when there is room, without
    // touching the user's own choice.
    readonly property real readableWidth: 440
    readonly property bool roomForMembers: width - panes.membersWidth - 1 >= readableWidth
    readonly property bool showsMembers: panes.membersVisible && roomForMembers && serverSelected
                                         && channelType !== "voice" && channelType !== "game"
    // The composer of a text channel, once built; it writes to this screen's channel and store.
    readonly property var composerItem: composerSlot.item
    readonly property alias messageList: list
    // The search dialog, once it has been opened (it is made on first use).
    readonly property var searchDialog: searchSlot.item

    // Reading: the channel is marked read once after the next frame, and again for a new id.
    Timer {
        id: markRead
        interval: 0
        onTriggered: if (screen.store) screen.store.markActive(true)
    }
    onChannelIdChanged: markRead.restart()
    onStoreChanged: markRead.restart()
    Component.onCompleted: markRead.restart()
    // A screen opens with the keyboard in its composer.
    Timer {
        id: firstFocus
        interval: 0
        running: true
        onTriggered: {
            const composer = screen.composerItem
            if (composer && composer.field)
                composer.field.forceActiveFocus()
        }
    }
    Component.onDestruction: if (store) store.markActive(false)

    Connections {
        target: screen.store
        ignoreUnknownSignals: true
        function onActionFailed(action, error) {
            const fallback = MessageView.actionFallback(action)
            if (fallback !== "")
                AppOverlay.showToast(screen, FriendlyErrors.friendlyApiError(error, fallback), ToastKind.Error)
        }
        function onSpokenNotice(text, urgent) { Announcer.say(text, urgent) }
    }

    function openSearch() {
        searchSlot.active = true
        const dialog = searchSlot.item as SearchDialog
        if (!dialog.opened)
            dialog.open()
    }

    // Ctrl+F anywhere in the window searches the open channel.
    Connections {
        target: CommandPaletteModule
        function onChannelSearchRequested(channelId: string) {
            if (channelId === screen.channelId)
                screen.openSearch()
        }
    }
    // Most visits never search: the dialog is made the first time it is asked for, then kept, so
    // what was typed in it stays with this channel.
    Loader {
        id: searchSlot
        active: false
        sourceComponent: SearchDialog { objectName: "searchDialog" }
    }
    Binding { target: searchSlot.item; property: "channelId"; value: screen.channelId; when: searchSlot.item !== null }

    ChannelAppBar {
        id: appBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        onSearchRequested: screen.openSearch()
        channelName: screen.channelName
        channelType: screen.channelType
        cached: screen.channelCached
        membersVisible: screen.showsMembers
        onMembersToggled: screen.panes.toggleMembers()
    }

    Item {
        id: main
        anchors { left: parent.left; top: appBar.bottom; bottom: parent.bottom }
        width: parent.width - (screen.showsMembers ? membersPane.width + 1 : 0)

        Loader {
            anchors.fill: parent
            active: screen.channelType === "voice" || screen.channelType === "game"
            sourceComponent: screen.channelType === "voice" ? screen.voiceView : screen.gameView
        }

        Column {
            id: column
            anchors.fill: parent
            visible: screen.channelType !== "voice" && screen.channelType !== "game"

            FocusRegion {
                id: messageArea
                objectName: "messagesRegion"
                regionName: "Messages"
                entry: list.visible ? list : null
                width: parent.width
                height: parent.height - typing.height - replyBanner.height - editBanner.height - composerSlot.height

                // The placeholder, the failure and the empty channel are made only while they show:
                // a history already at hand opens with none of them.
                Loader {
                    anchors.fill: parent
                    active: screen.status === "loading"
                    visible: active
                    sourceComponent: MessageSkeleton {}
                }

                Loader {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 420)
                    active: screen.status === "error"
                    visible: active
                    sourceComponent: HistoryLoadError {}
                    onLoaded: item.store = Qt.binding(() => screen.store)
                }

                Loader {
                    anchors.fill: parent
                    active: screen.status === "data" && list.count === 0
                    visible: active
                    sourceComponent: EmptyChannel {}
                    onLoaded: item.channelName = Qt.binding(() => screen.channelName)
                }

                MessageList {
                    id: list
                    objectName: "messageList"
                    anchors.fill: parent
                    visible: screen.status === "data" && count > 0
                    store: screen.store
                    currentUserId: screen.currentUserId
                }
                // The keyboard is in the list: a halo around it, the focused row highlighted inside.
                FocusHalo {
                    objectName: "listHalo"
                    anchors.fill: list
                    anchors.margins: 0
                    radius: 0
                    shown: list.activeFocus && list.visible
                }
            }

            TypingIndicator {
                id: typing
                width: parent.width
                height: visible ? implicitHeight : 0
                names: screen.store ? screen.store.typingUsers : []
            }

            ComposerBanner {
                id: replyBanner
                objectName: "replyBanner"
                width: parent.width
                visible: screen.replyTarget !== null && screen.replyTarget !== undefined
                height: visible ? implicitHeight : 0
                icon: "reply"
                label: "Replying to "
                strongText: visible ? MessageView.authorName(screen.replyTarget) : ""
                text: visible ? MessageView.previewText(screen.replyTarget.content) : ""
                onClosed: screen.store.setReplyTarget(null)
            }

            ComposerBanner {
                id: editBanner
                objectName: "editBanner"
                width: parent.width
                visible: screen.editTarget !== null && screen.editTarget !== undefined
                height: visible ? implicitHeight : 0
                icon: "edit"
                label: "Editing message"
                text: visible ? MessageView.previewText(screen.editTarget.content) : ""
                onClosed: screen.store.setEditTarget(null)
            }

            FocusRegion {
                objectName: "composerRegion"
                regionName: "Composer"
                entry: screen.composerItem && screen.composerItem.field ? screen.composerItem.field : null
                width: parent.width
                height: composerSlot.height
                Loader {
                    id: composerSlot
                    width: parent.width
                    height: implicitHeight
                    sourceComponent: screen.composer
                }
            }
            Binding {
                target: composerSlot.item
                property: "channelId"
                value: screen.channelId
                when: composerSlot.item !== null
            }
            Binding {
                target: composerSlot.item
                property: "channelName"
                value: screen.channelName
                when: composerSlot.item !== null
            }
            Binding {
                target: composerSlot.item
                property: "store"
                value: screen.store
                when: composerSlot.item !== null
            }
        }
    }

    PaneSplitter {
        id: splitter
        visible: screen.showsMembers
        anchors { left: main.right; top: appBar.bottom; bottom: parent.bottom }
        currentWidth: screen.panes.membersWidth
        minimumWidth: 180
        maximumWidth: 360
        paneOnLeft: false
        onWidthRequested: w => screen.panes.setMembersWidth(w)
        onDragFinished: screen.panes.persist()
        onResetRequested: screen.panes.resetMembersWidth()
    }

    Rectangle {
        id: membersPane
        visible: screen.showsMembers
        anchors { right: parent.right; top: appBar.bottom; bottom: parent.bottom }
        width: screen.panes.membersWidth
        color: AppTheme.colors.surface
        FocusRegion {
            objectName: "membersRegion"
            regionName: "Members"
            anchors.fill: parent
            Loader {
                anchors.fill: parent
                sourceComponent: screen.membersPanel
            }
        }
    }
}

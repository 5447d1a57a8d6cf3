import QtQuick
import Ostrel

// One message row: avatar and header for a group's first message, the reply preview, the content
// (Markdown, or the card the metadata asks for), attachments, reactions, the hover toolbar and the
// context menu on a secondary click.
Item {
    id: row
    // A message value (see Message).
    required property var message
    // The message continues the previous author's group.
    required property bool grouped
    property string currentUserId
    property bool clock24h: true
    property bool alwaysShowTimestamps: false
    property bool autoEmbedImages: true
    property int imageEmbedWidth: 400
    // Keyboard focus of the list is on this row.
    property bool focused: false

    signal retryRequested(string nonce)
    signal dismissRequested(string nonce)
    signal reactionToggled(string emoji)
    signal reactionPickerRequested(Item anchor)
    signal replyRequested()
    signal menuRequested(Item anchor, real x, real y)

    readonly property bool hovered: hover.hovered
    readonly property bool sending: message ? message.isSending : false
    readonly property bool failed: message ? message.isFailed : false
    readonly property string authorName: MessageView.authorName(message)
    readonly property var githubCard: message ? MessageView.githubCard(message.metadata) : ({})
    readonly property var cs2Card: message ? MessageView.cs2Card(message.metadata) : ({})
    readonly property bool hasGithubCard: githubCard.title !== undefined
    readonly property bool hasCs2Card: cs2Card.stateText !== undefined
    readonly property bool hasAgentCard: message ? AgentModule.canRender(message.metadata) : false
    readonly property bool cardReplacesText: (hasGithubCard || hasCs2Card || hasAgentCard) && !sending && !failed

    implicitHeight: body.y + body.height + 2
    Accessible.role: Accessible.ListItem
    // The row reads as one sentence list; the parts drawn inside it stay out of the tree (see
    // the ignored marks below) so a listener hears each thing once.
    Accessible.name: message ? MessageView.spokenRow(message, clock24h) : ""

    Rectangle {
        anchors.fill: parent
        color: row.focused ? AppTheme.colors.selected
             : Qt.rgba(AppTheme.colors.surfaceRaised.r, AppTheme.colors.surfaceRaised.g, AppTheme.colors.surfaceRaised.b,
                       row.hovered ? 0.4 : 0)
        Behavior on color { ColorAnimation { duration: Motion.duration > 0 ? 80 : 0 } }
    }

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: point => row.menuRequested(row, point.position.x, point.position.y)
    }

    // Left gutter: the avatar, or the clock of a grouped message. The author's picture and name open
    // the person menu.
    UserContextMenuTarget {
        objectName: "authorAvatar"
        // Tab reaches the author only on the row with the keyboard's focus, so Tab from the list lands
        // on the message it is on.
        activeFocusOnTab: row.focused
        userId: row.message ? row.message.authorId : ""
        displayName: row.authorName
        username: row.message && row.message.authorUsername ? row.message.authorUsername : ""
        avatarUrl: row.message && row.message.authorAvatarUrl ? row.message.authorAvatarUrl : ""
        serverId: AppContainer.serverSession.selectedServerId
        visible: !row.grouped
        Accessible.ignored: true
        x: 16
        y: 16
        UserAvatar {
            size: 36
            userId: row.message ? row.message.authorId : ""
            displayName: row.message ? (row.message.authorDisplayName || row.message.authorUsername || "?") : "?"
            avatarUrl: row.message && row.message.authorAvatarUrl ? row.message.authorAvatarUrl : ""
            Accessible.ignored: true
        }
    }
    AppText {
        objectName: "gutterClock"
        visible: row.grouped && (row.hovered || row.alwaysShowTimestamps)
        x: 16
        y: 4
        width: 40
        horizontalAlignment: Text.AlignHCenter
        text: row.message ? MessageView.clock(row.message.createdAt, row.clock24h) : ""
        textStyle: AppTypography.labelSmall
        lineHeight: 1
        font.letterSpacing: 0
    }

    Column {
        id: body
        x: 16 + 40 + 12
        y: row.grouped ? 2 : 16
        width: row.width - x - 16
        spacing: 4

        Row {
            objectName: "header"
            visible: !row.grouped
            spacing: 8
            UserContextMenuTarget {
                id: authorLabel
                objectName: "authorName"
                activeFocusOnTab: row.focused
                userId: row.message ? row.message.authorId : ""
                displayName: row.authorName
                username: row.message && row.message.authorUsername ? row.message.authorUsername : ""
                avatarUrl: row.message && row.message.authorAvatarUrl ? row.message.authorAvatarUrl : ""
                serverId: AppContainer.serverSession.selectedServerId
                AppText {
                    text: row.authorName
                    textStyle: AppTypography.titleSmall
                    color: Identity.color(row.message ? row.message.authorId : "")
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    lineHeight: 1
                }
            }
            AppText {
                objectName: "timestamp"
                anchors.baseline: authorLabel.baseline
                text: row.message ? MessageView.timestamp(row.message.createdAt, row.clock24h) : ""
                textStyle: AppTypography.labelSmall
                font.letterSpacing: 0
                lineHeight: 1
            }
            AppText {
                visible: !!row.message && row.message.editedAt !== null && row.message.editedAt !== undefined
                anchors.baseline: authorLabel.baseline
                text: "(edited)"
                textStyle: AppTypography.labelSmall
                font.letterSpacing: 0
                lineHeight: 1
            }
        }

        // Reply preview.
        Loader {
            id: replyLoader
            readonly property var quoted: row.message ? row.message.replyTo : null
            active: quoted !== null && quoted !== undefined
            visible: active
            width: parent.width
            sourceComponent: ReplyPreview {}
        }
        Binding { target: replyLoader.item; property: "quoted"; value: replyLoader.quoted; when: replyLoader.item !== null }

        MessageContent {
            visible: !row.cardReplacesText
            width: parent.width
            opacity: row.sending ? 0.6 : row.failed ? 0.5 : 1
            messageId: row.message ? row.message.id : ""
            text: row.message ? row.message.content : ""
        }

        Loader {
            id: failedLineLoader
            objectName: "failedLine"
            active: row.failed
            visible: active
            sourceComponent: FailedSendLine {}
        }
        Connections {
            target: failedLineLoader.item as FailedSendLine
            function onRetryRequested() { if (row.message.nonce) row.retryRequested(row.message.nonce) }
            function onDismissRequested() { if (row.message.nonce) row.dismissRequested(row.message.nonce) }
        }
        // What the loaded parts show is handed in by bindings: a loaded part cannot see this row.
        Loader {
            id: githubCardLoader
            active: row.hasGithubCard
            visible: active
            width: item ? Math.min((item as Item).implicitWidth, parent.width) : 0
            sourceComponent: GithubEventCard {}
        }
        Binding { target: githubCardLoader.item; property: "info"; value: row.githubCard; when: githubCardLoader.item !== null }
        Loader {
            id: cs2CardLoader
            active: row.hasCs2Card
            visible: active
            width: item ? Math.min((item as Item).implicitWidth, parent.width) : 0
            sourceComponent: Cs2MatchCard {}
        }
        Binding { target: cs2CardLoader.item; property: "info"; value: row.cs2Card; when: cs2CardLoader.item !== null }

        Loader {
            id: agentCardLoader
            active: row.hasAgentCard
            visible: active
            width: parent.width
            sourceComponent: AgentCard {}
        }
        Binding {
            target: agentCardLoader.item; property: "metadata"; when: agentCardLoader.item !== null
            value: row.hasAgentCard ? row.message.metadata : null
        }

        Loader {
            id: attachmentsLoader
            active: !!row.message && row.message.attachments.length > 0
            visible: active
            sourceComponent: AttachmentList {}
        }
        Binding {
            target: attachmentsLoader.item; property: "attachments"; when: attachmentsLoader.item !== null
            value: row.message ? row.message.attachments : []
        }
        Binding { target: attachmentsLoader.item; property: "autoEmbedImages"; value: row.autoEmbedImages; when: attachmentsLoader.item !== null }
        Binding { target: attachmentsLoader.item; property: "imageEmbedWidth"; value: row.imageEmbedWidth; when: attachmentsLoader.item !== null }

        Loader {
            id: reactionsLoader
            active: !!row.message && row.message.reactions.length > 0
            visible: active
            width: parent.width
            sourceComponent: ReactionBar {}
        }
        Binding {
            target: reactionsLoader.item; property: "reactions"; when: reactionsLoader.item !== null
            value: row.message ? row.message.reactions : []
        }
        Binding { target: reactionsLoader.item; property: "currentUserId"; value: row.currentUserId; when: reactionsLoader.item !== null }
        Connections {
            target: reactionsLoader.item as ReactionBar
            function onToggled(emoji: string) { row.reactionToggled(emoji) }
            function onAddRequested() { row.reactionPickerRequested(reactionsLoader.item) }
        }
    }

    // The toolbar exists only while it shows: a row in a long history is drawn far more often than
    // it is pointed at.
    Loader {
        id: toolbarLoader
        objectName: "hoverToolbar"
        active: (row.hovered || row.focused) && !row.sending
        visible: active
        anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: row.grouped ? -8 : 4 }
        sourceComponent: MessageActions {}
    }
    Connections {
        target: toolbarLoader.item as MessageActions
        function onReactRequested() { row.reactionPickerRequested(toolbarLoader.item) }
        function onReplyRequested() { row.replyRequested() }
        function onMoreRequested() { row.menuRequested(toolbarLoader.item, 0, toolbarLoader.height) }
    }
}

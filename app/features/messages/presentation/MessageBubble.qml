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
        Row {
            readonly property var quoted: row.message ? row.message.replyTo : null
            visible: quoted !== null && quoted !== undefined
            spacing: 6
            width: parent.width
            Rectangle { width: 2; height: 16; radius: 1; color: AppTheme.colors.border }
            UserAvatar {
                readonly property var quoted: parent.quoted
                Accessible.ignored: true
                visible: quoted && quoted.authorAvatarUrl ? true : false
                size: 16
                userId: quoted ? quoted.authorId : ""
                displayName: quoted ? (quoted.authorDisplayName || "?") : "?"
                avatarUrl: quoted && quoted.authorAvatarUrl ? quoted.authorAvatarUrl : ""
            }
            AppText {
                text: parent.quoted ? (parent.quoted.authorDisplayName || "Unknown") : ""
                textStyle: AppTypography.labelMedium
                lineHeight: 1
            }
            AppText {
                width: Math.max(0, parent.width - x)
                text: parent.quoted ? MessageView.previewText(parent.quoted.content) : ""
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                lineHeight: 1
            }
        }

        MessageContent {
            visible: !row.cardReplacesText
            width: parent.width
            opacity: row.sending ? 0.6 : row.failed ? 0.5 : 1
            messageId: row.message ? row.message.id : ""
            text: row.message ? row.message.content : ""
        }

        Row {
            objectName: "failedLine"
            visible: row.failed
            spacing: 6
            MaterialIcon { name: "error"; size: 14; color: AppTheme.colors.danger; anchors.verticalCenter: parent.verticalCenter }
            AppText { text: "Failed to send"; textStyle: AppTypography.bodySmall; color: AppTheme.colors.danger; lineHeight: 1; anchors.verticalCenter: parent.verticalCenter }
            AppButton {
                objectName: "retryButton"
                kind: "text"
                text: "Retry"
                onClicked: if (row.message.nonce) row.retryRequested(row.message.nonce)
            }
            AppText { text: "·"; textStyle: AppTypography.bodySmall; lineHeight: 1; anchors.verticalCenter: parent.verticalCenter }
            AppButton {
                kind: "text"
                text: "Dismiss"
                onClicked: if (row.message.nonce) row.dismissRequested(row.message.nonce)
            }
        }

        GithubEventCard {
            visible: row.hasGithubCard
            Accessible.ignored: !visible
            width: Math.min(implicitWidth, parent.width)
            info: row.githubCard
        }
        AgentCard {
            visible: row.hasAgentCard
            Accessible.ignored: !visible
            width: parent.width
            metadata: row.hasAgentCard ? row.message.metadata : null
        }
        Cs2MatchCard {
            visible: row.hasCs2Card
            Accessible.ignored: !visible
            width: Math.min(implicitWidth, parent.width)
            info: row.cs2Card
        }

        AttachmentList {
            visible: !!row.message && row.message.attachments.length > 0
            attachments: row.message ? row.message.attachments : []
            autoEmbedImages: row.autoEmbedImages
            imageEmbedWidth: row.imageEmbedWidth
        }

        ReactionBar {
            visible: !!row.message && row.message.reactions.length > 0
            width: parent.width
            reactions: row.message ? row.message.reactions : []
            currentUserId: row.currentUserId
            onToggled: emoji => row.reactionToggled(emoji)
            onAddRequested: row.reactionPickerRequested(this)
        }
    }

    MessageActions {
        objectName: "hoverToolbar"
        visible: (row.hovered || row.focused) && !row.sending
        anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: row.grouped ? -8 : 4 }
        onReactRequested: row.reactionPickerRequested(this)
        onReplyRequested: row.replyRequested()
        onMoreRequested: row.menuRequested(this, 0, height)
    }
}

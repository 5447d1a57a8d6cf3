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
    readonly property var metadata: message ? message.metadata : null
    readonly property bool hasCard: metadata !== null && metadata !== undefined
                                   && (MessageView.hasCard(metadata) || AgentModule.canRender(metadata))
    readonly property bool cardReplacesText: hasCard && !sending && !failed
    // Anything after the text: most messages have none, so most rows make no holder for it.
    readonly property bool hasExtras: !!message && (failed || hasCard || message.attachments.length > 0
                                                    || message.reactions.length > 0)

    implicitHeight: body.y + body.height + 2
    Accessible.role: Accessible.ListItem
    // The row reads as one sentence list; the parts drawn inside it stay out of the tree (see
    // the ignored marks below) so a listener hears each thing once.
    Accessible.name: message ? MessageView.spokenRow(message, clock24h) : ""

    // The backdrop of the row under the pointer or with the keyboard's focus, made only then: a row
    // in a long history is drawn far more often than it is pointed at, and a backdrop on every row
    // (with its colour animation) cost about as much as the rest of the row.
    Loader {
        anchors.fill: parent
        z: -1
        active: row.hovered || row.focused
        sourceComponent: Rectangle {
            property bool focused: false
            color: focused ? AppTheme.colors.selected
                 : Qt.rgba(AppTheme.colors.surfaceRaised.r, AppTheme.colors.surfaceRaised.g, AppTheme.colors.surfaceRaised.b, 0.4)
            NumberAnimation on opacity { from: 0; to: 1; duration: Motion.duration > 0 ? 80 : 0 }
        }
        // A loaded part cannot see this row: it is handed the row's focus once made.
        onLoaded: item.focused = Qt.binding(() => row.focused)
    }

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: point => row.menuRequested(row, point.position.x, point.position.y)
    }

    // The first message of a group: the avatar in the left gutter and the header line. Grouped
    // messages make neither.
    Loader {
        id: author
        active: !row.grouped
        visible: active
        x: 16
        y: 16
        sourceComponent: MessageAuthor {}
        // A loaded part cannot see this row: it is handed the row once made.
        onLoaded: item.row = row
    }
    // A grouped message's clock in the gutter, while pointed at or when timestamps always show.
    Loader {
        id: gutterClock
        active: row.grouped && (row.hovered || row.alwaysShowTimestamps)
        visible: active
        x: 16
        y: 4
        sourceComponent: AppText {
            objectName: "gutterClock"
            width: 40
            horizontalAlignment: Text.AlignHCenter
            textStyle: AppTypography.labelSmall
            lineHeight: 1
            font.letterSpacing: 0
        }
        onLoaded: item.text = Qt.binding(() => row.message ? MessageView.clock(row.message.createdAt, row.clock24h) : "")
    }

    Column {
        id: body
        x: 16 + 40 + 12
        // Under the header's line, as if it were the first item of this column.
        y: row.grouped ? 2 : 16 + (author.item ? (author.item as MessageAuthor).lineHeight : 0) + body.spacing
        width: row.width - x - 16
        spacing: 4

        // Reply preview.
        Loader {
            id: replyLoader
            readonly property var quoted: row.message ? row.message.replyTo : null
            active: quoted !== null && quoted !== undefined
            visible: active
            width: parent.width
            sourceComponent: ReplyPreview {}
            onLoaded: item.quoted = Qt.binding(() => replyLoader.quoted)
        }

        MessageContent {
            objectName: "messageContent"
            visible: !row.cardReplacesText
            availableWidth: parent.width
            opacity: row.sending ? 0.6 : row.failed ? 0.5 : 1
            messageId: row.message ? row.message.id : ""
            text: row.message ? row.message.content : ""
        }

        Loader {
            objectName: "messageExtras"
            active: row.hasExtras
            visible: active
            width: parent.width
            sourceComponent: MessageExtras {}
            onLoaded: item.row = row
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
        onLoaded: {
            const bar = item as MessageActions
            bar.reactRequested.connect(() => row.reactionPickerRequested(bar))
            bar.replyRequested.connect(() => row.replyRequested())
            bar.moreRequested.connect(() => row.menuRequested(bar, 0, toolbarLoader.height))
        }
    }
}

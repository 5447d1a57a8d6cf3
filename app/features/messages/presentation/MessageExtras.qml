import QtQuick
import Ostrel

// What may follow a message's text: the failed-send line, the card its metadata asks for, its
// attachments and its reactions. Made only for a row that has one of them, so a plain row carries
// none of these holders; each part is made only while its message has it.
Column {
    id: extras
    // The MessageBubble this belongs to: its message, state and settings, and the signals to raise.
    property var row: null
    readonly property var message: row ? row.message : null
    readonly property var metadata: message ? message.metadata : null
    readonly property var githubCard: metadata ? MessageView.githubCard(metadata) : ({})
    readonly property var cs2Card: metadata ? MessageView.cs2Card(metadata) : ({})
    readonly property bool hasGithubCard: githubCard.title !== undefined
    readonly property bool hasCs2Card: cs2Card.stateText !== undefined
    readonly property bool hasAgentCard: metadata ? AgentModule.canRender(metadata) : false
    readonly property var attachments: message ? message.attachments : []
    readonly property var reactions: message ? message.reactions : []
    spacing: 4

    Loader {
        id: failedLineLoader
        objectName: "failedLine"
        active: !!extras.row && extras.row.failed
        visible: active
        sourceComponent: FailedSendLine {}
    }
    Connections {
        target: failedLineLoader.item as FailedSendLine
        function onRetryRequested() { if (extras.message.nonce) extras.row.retryRequested(extras.message.nonce) }
        function onDismissRequested() { if (extras.message.nonce) extras.row.dismissRequested(extras.message.nonce) }
    }
    // What the loaded parts show is handed in by bindings: a loaded part cannot see this column.
    Loader {
        id: githubCardLoader
        active: extras.hasGithubCard
        visible: active
        width: item ? Math.min((item as Item).implicitWidth, parent.width) : 0
        sourceComponent: GithubEventCard {}
    }
    Binding { target: githubCardLoader.item; property: "info"; value: extras.githubCard; when: githubCardLoader.item !== null }
    Loader {
        id: cs2CardLoader
        active: extras.hasCs2Card
        visible: active
        width: item ? Math.min((item as Item).implicitWidth, parent.width) : 0
        sourceComponent: Cs2MatchCard {}
    }
    Binding { target: cs2CardLoader.item; property: "info"; value: extras.cs2Card; when: cs2CardLoader.item !== null }
    Loader {
        id: agentCardLoader
        active: extras.hasAgentCard
        visible: active
        width: parent.width
        sourceComponent: AgentCard {}
    }
    Binding {
        target: agentCardLoader.item; property: "metadata"; when: agentCardLoader.item !== null
        value: extras.hasAgentCard ? extras.metadata : null
    }
    Loader {
        id: attachmentsLoader
        active: extras.attachments.length > 0
        visible: active
        sourceComponent: AttachmentList {}
    }
    Binding { target: attachmentsLoader.item; property: "attachments"; value: extras.attachments; when: attachmentsLoader.item !== null }
    Binding {
        target: attachmentsLoader.item; property: "autoEmbedImages"; when: attachmentsLoader.item !== null
        value: extras.row ? extras.row.autoEmbedImages : true
    }
    Binding {
        target: attachmentsLoader.item; property: "imageEmbedWidth"; when: attachmentsLoader.item !== null
        value: extras.row ? extras.row.imageEmbedWidth : 400
    }
    Loader {
        id: reactionsLoader
        active: extras.reactions.length > 0
        visible: active
        width: parent.width
        sourceComponent: ReactionBar {}
    }
    Binding { target: reactionsLoader.item; property: "reactions"; value: extras.reactions; when: reactionsLoader.item !== null }
    Binding {
        target: reactionsLoader.item; property: "currentUserId"; when: reactionsLoader.item !== null
        value: extras.row ? extras.row.currentUserId : ""
    }
    Connections {
        target: reactionsLoader.item as ReactionBar
        function onToggled(emoji: string) { extras.row.reactionToggled(emoji) }
        function onAddRequested() { extras.row.reactionPickerRequested(reactionsLoader.item) }
    }
}

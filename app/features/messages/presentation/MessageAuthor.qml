import QtQuick
import Ostrel

// The first row of a group: the author's avatar in the left gutter and the header line beside it
// (name, time, "(edited)"). The picture and the name open the person menu.
Item {
    id: author
    // The MessageBubble this heads: its message, its keyboard focus and its clock setting.
    property var row: null
    readonly property var message: row ? row.message : null
    readonly property string authorName: message ? MessageView.authorName(message) : ""
    readonly property string authorId: message ? message.authorId : ""
    readonly property string username: message && message.authorUsername ? message.authorUsername : ""
    readonly property string avatarUrl: message && message.authorAvatarUrl ? message.authorAvatarUrl : ""
    readonly property string serverId: AppContainer.serverSession.selectedServerId
    // Tab reaches the author only on the row with the keyboard's focus, so Tab from the list lands
    // on the message it is on.
    readonly property bool tabStop: row ? row.focused : false

    implicitHeight: header.implicitHeight

    UserContextMenuTarget {
        objectName: "authorAvatar"
        activeFocusOnTab: author.tabStop
        userId: author.authorId
        displayName: author.authorName
        username: author.username
        avatarUrl: author.avatarUrl
        serverId: author.serverId
        Accessible.ignored: true
        UserAvatar {
            size: 36
            userId: author.authorId
            displayName: author.message ? (author.message.authorDisplayName || author.message.authorUsername || "?") : "?"
            avatarUrl: author.avatarUrl
            Accessible.ignored: true
        }
    }

    Row {
        id: header
        objectName: "header"
        x: 40 + 12
        spacing: 8
        UserContextMenuTarget {
            id: authorLabel
            objectName: "authorName"
            activeFocusOnTab: author.tabStop
            userId: author.authorId
            displayName: author.authorName
            username: author.username
            avatarUrl: author.avatarUrl
            serverId: author.serverId
            AppText {
                text: author.authorName
                textStyle: AppTypography.titleSmall
                color: Identity.color(author.authorId)
                elide: Text.ElideRight
                maximumLineCount: 1
                lineHeight: 1
            }
        }
        AppText {
            objectName: "timestamp"
            anchors.baseline: authorLabel.baseline
            text: author.message ? MessageView.timestamp(author.message.createdAt, author.row.clock24h) : ""
            textStyle: AppTypography.labelSmall
            font.letterSpacing: 0
            lineHeight: 1
        }
        AppText {
            visible: !!author.message && author.message.editedAt !== null && author.message.editedAt !== undefined
            anchors.baseline: authorLabel.baseline
            text: "(edited)"
            textStyle: AppTypography.labelSmall
            font.letterSpacing: 0
            lineHeight: 1
        }
    }
}

import QtQuick
import Ostrel

// The quoted message above a reply: its author and the start of its text on one line.
Row {
    id: preview
    property var quoted: null
    spacing: 6
    Rectangle { width: 2; height: 16; radius: 1; color: AppTheme.colors.border }
    UserAvatar {
        Accessible.ignored: true
        visible: preview.quoted && preview.quoted.authorAvatarUrl ? true : false
        size: 16
        userId: preview.quoted ? preview.quoted.authorId : ""
        displayName: preview.quoted ? (preview.quoted.authorDisplayName || "?") : "?"
        avatarUrl: preview.quoted && preview.quoted.authorAvatarUrl ? preview.quoted.authorAvatarUrl : ""
    }
    AppText {
        text: preview.quoted ? (preview.quoted.authorDisplayName || "Unknown") : ""
        textStyle: AppTypography.labelMedium
        lineHeight: 1
    }
    AppText {
        width: Math.max(0, preview.width - x)
        text: preview.quoted ? MessageView.previewText(preview.quoted.content) : ""
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.textMuted
        elide: Text.ElideRight
        maximumLineCount: 1
        lineHeight: 1
    }
}

import QtQuick
import Ostrel

// A repository event posted into a channel: a stripe and an icon in the event's colour, the title, and
// a line with repository, branch, duration and who. Clicking opens the event's page when it has one.
Rectangle {
    id: card
    // The map MessageView.githubCard gives.
    property var info: ({})
    readonly property color tint: AppTheme.colors[info.colorRole || "accent"]
    readonly property bool hasUrl: (info.url || "") !== ""

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 16
    radius: 8
    color: hover.hovered && hasUrl ? AppTheme.colors.surfaceRaised : AppTheme.colors.surface
    border.color: AppTheme.colors.border
    clip: true
    Accessible.role: hasUrl ? Accessible.Link : Accessible.StaticText
    Accessible.name: (info.title || "") + ". " + (info.subtitle || "")

    Rectangle {
        width: 3
        height: parent.height
        color: card.tint
    }

    MaterialIcon {
        id: icon
        x: 14
        y: 10
        size: 16
        color: card.tint
        name: card.info.event === "push" ? "commit" : card.info.event === "pull_request" ? "merge_type"
            : card.info.colorRole === "success" ? "check_circle" : card.info.colorRole === "danger" ? "cancel" : "pending"
    }

    Column {
        id: column
        anchors { left: icon.right; leftMargin: 8; right: openIcon.left; rightMargin: 8; top: parent.top; topMargin: 8 }
        spacing: 2
        AppText {
            width: parent.width
            text: card.info.title || ""
            textStyle: AppTypography.titleSmall
            elide: Text.ElideRight
        }
        AppText {
            width: parent.width
            visible: text !== ""
            text: card.info.subtitle || ""
            textStyle: AppTypography.bodySmall
            elide: Text.ElideRight
        }
    }

    MaterialIcon {
        id: openIcon
        anchors { right: parent.right; rightMargin: 10; top: parent.top; topMargin: 10 }
        visible: card.hasUrl
        width: visible ? 14 : 0
        name: "open_in_new"
        size: 14
        color: AppTheme.colors.textMuted
    }

    HoverHandler {
        id: hover
        cursorShape: card.hasUrl ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: card.hasUrl
        onTapped: MessageView.openLink(card.info.url)
    }
}

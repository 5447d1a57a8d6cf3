import QtQuick
import Ostrel

// A titled part of the detail pane: the title with an optional piece at its right, then either the
// reason the content is missing or the content.
Column {
    id: section
    property string title
    property string reason
    // The text of a pill at the right of the title, or empty for none.
    property string pillText
    default property alias content: body.data
    spacing: 8
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Item {
        width: parent.width
        height: Math.max(heading.implicitHeight, trailingSlot.height)
        AppText {
            id: heading
            anchors { left: parent.left; right: trailingSlot.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: section.title
            textStyle: AppTypography.labelLarge
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            color: AppTheme.colors.textSecondary
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: section.title
        }
        GamePill {
            id: trailingSlot
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            visible: section.pillText !== ""
            text: section.pillText
        }
    }
    AppText {
        objectName: "sectionReason"
        width: parent.width
        visible: section.reason !== ""
        text: section.reason
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.textMuted
        wrapMode: Text.Wrap
    }
    Column {
        id: body
        width: parent.width
        spacing: 8
        visible: section.reason === ""
    }
}

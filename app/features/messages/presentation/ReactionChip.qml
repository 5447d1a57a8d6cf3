import QtQuick
import Ostrel

// One reaction: the emoji and its count; the user's own is tinted with the accent.
Rectangle {
    id: chip
    property string emoji
    property int count
    property bool own: false
    signal tapped(string emoji)

    objectName: "reactionChip"
    width: chipRow.implicitWidth + 16
    height: 24
    radius: 6
    color: own ? Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.3)
               : chipHover.hovered ? AppTheme.colors.surfaceHigh : AppTheme.colors.surfaceRaised
    border.color: own ? AppTheme.colors.accent : AppTheme.colors.border
    Accessible.role: Accessible.Button
    // Qt keeps hidden items in the accessibility tree; a screen reader must not find them.
    Accessible.ignored: !visible
    Accessible.name: emoji + " " + count + (own ? ", yours" : "")

    Row {
        id: chipRow
        anchors.centerIn: parent
        spacing: 4
        Text {
            text: AppTypography.emojiGlyphs(chip.emoji)
            textFormat: Text.PlainText
            font.family: AppTypography.emojiFamily
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            text: chip.count
            textStyle: AppTypography.labelMedium
            color: chip.own ? AppTheme.colors.accent : AppTheme.colors.textSecondary
            lineHeight: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: chip.tapped(chip.emoji) }
}

import QtQuick
import Ostrel

// One chip per reaction, in the order received, then a "+" chip. The user's own reactions are
// tinted with the accent.
Flow {
    id: bar
    property var reactions: []
    property string currentUserId
    signal toggled(string emoji)
    signal addRequested()
    spacing: 4

    Repeater {
        model: bar.reactions.map(r => ({ emoji: r.emoji, count: r.count,
                                         own: MessageView.isOwnReaction(r, bar.currentUserId) }))
        onItemAdded: (index, item) => (item as ReactionChip).tapped.connect(emoji => bar.toggled(emoji))
        ReactionChip {
            required property var modelData
            emoji: modelData.emoji
            count: modelData.count
            own: modelData.own
        }
    }

    Rectangle {
        width: 32
        height: 24
        radius: 6
        color: plusHover.hovered ? AppTheme.colors.surfaceHigh : AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        Accessible.role: Accessible.Button
        Accessible.name: "Add reaction"
        MaterialIcon { anchors.centerIn: parent; name: "add_reaction"; size: 14 }
        HoverHandler { id: plusHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: bar.addRequested() }
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// A small emoji chooser for reactions; choosing one closes it.
T.Popup {
    id: picker
    signal chosen(string emoji)
    function choose(index) {
        chosen(emoji[index])
        close()
    }
    readonly property var emoji: ["👍", "❤️", "😂", "🎉", "🔥", "👀", "😅", "🙏", "🚀", "✅", "😮", "😢", "🙋", "💯", "🤔", "👏"]
    padding: 8
    implicitWidth: 8 * 32 + 16
    implicitHeight: contentItem.implicitHeight + 16
    focus: true
    modal: false
    background: Rectangle {
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 8
    }
    contentItem: EmojiGrid {
        emoji: picker.emoji
        onChosen: index => picker.choose(index)
    }
}

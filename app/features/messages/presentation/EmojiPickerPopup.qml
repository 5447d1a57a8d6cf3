import QtQuick
import QtQuick.Templates as T
import Ostrel

// The emoji picker as a modal dialog over the window, for the composer and for "Add reaction".
// A template popup has no size of its own: it takes the picker's, so the panel is drawn behind the
// tabs and the grid gets its eight columns. Escape and a click outside close it.
T.Popup {
    id: popup
    signal picked(string emoji)

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0
    margins: 8
    implicitWidth: contentItem.implicitWidth
    implicitHeight: contentItem.implicitHeight

    T.Overlay.modal: Rectangle { color: AppTheme.colors.scrim }

    onOpened: (contentItem as EmojiPicker).reset()

    contentItem: EmojiPicker {
        objectName: "emojiPicker"
        focus: true
        onPicked: emoji => {
            popup.close()
            popup.picked(emoji)
        }
    }
}

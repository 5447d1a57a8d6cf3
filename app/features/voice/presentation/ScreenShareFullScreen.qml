import QtQuick
import QtQuick.Templates as T
import Ostrel

// A shared screen over the whole window: the picture centred on black, the dimmer and an exit
// button at the top right. Escape closes it too, and the keyboard goes back where it was.
T.Popup {
    id: view
    property string trackSid
    property string label

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 0
    background: Rectangle { color: "black" }

    property Item _returnFocus: null
    onAboutToShow: _returnFocus = frame.Window.activeFocusItem
    onOpened: exitButton.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: {
        const back = view._returnFocus
        view._returnFocus = null
        if (back && back.visible)
            back.forceActiveFocus(Qt.PopupFocusReason)
    }

    FocusScope {
        id: frame
        width: view.width
        height: view.height
        focus: true
        Accessible.role: Accessible.Dialog
        Accessible.name: "Screen share of " + view.label

        ScreenShareVideo {
            objectName: "fullScreenVideo"
            anchors.fill: parent
            trackSid: view.trackSid
            active: view.visible
        }
        Row {
            anchors { top: parent.top; right: parent.right; margins: 12 }
            spacing: 8
            ScreenShareBrightnessControl {}
            Rectangle {
                width: 36
                height: 36
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.6)
                VoiceIconButton {
                    id: exitButton
                    objectName: "exitFullScreen"
                    anchors.centerIn: parent
                    iconName: "fullscreen_exit"
                    tip: "Exit full screen"
                    tint: "white"
                    onClicked: view.close()
                }
            }
        }
    }
}

import QtQuick
import Ostrel

// A vertical drag handle between two panes: a 1-pixel line with an 8-pixel grab area.
Item {
    id: splitter
    property real currentWidth
    property real minimumWidth: 180
    property real maximumWidth: 420
    // Set when the pane lies left of the handle, so that dragging right widens it.
    property bool paneOnLeft: true
    signal widthRequested(real width)
    signal dragFinished()
    signal resetRequested()

    readonly property bool active: grab.containsMouse || grab.pressed
    width: 1
    Accessible.role: Accessible.Separator
    Accessible.name: "Resize pane"

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: splitter.active ? 2 : 1
        height: parent.height
        color: splitter.active ? AppTheme.colors.accent : AppTheme.colors.border
        Behavior on width { NumberAnimation { duration: Motion.duration; easing.type: Motion.easing } }
        Behavior on color { ColorAnimation { duration: Motion.duration; easing.type: Motion.easing } }
    }

    MouseArea {
        id: grab
        property real startX
        property real startWidth
        anchors.horizontalCenter: parent.horizontalCenter
        width: 8
        height: parent.height
        hoverEnabled: true
        cursorShape: Qt.SizeHorCursor
        preventStealing: true
        onPressed: mouse => {
            startX = mapToItem(null, mouse.x, 0).x
            startWidth = splitter.currentWidth
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return
            const dx = mapToItem(null, mouse.x, 0).x - startX
            splitter.widthRequested(AppContainer.paneLayout.draggedWidth(startWidth, dx, splitter.minimumWidth,
                                                                      splitter.maximumWidth, splitter.paneOnLeft))
        }
        onReleased: splitter.dragFinished()
        onDoubleClicked: splitter.resetRequested()
    }
}

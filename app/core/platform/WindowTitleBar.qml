import QtQuick
import QtQuick.Window
import Ostrel

// The window frame: our own title bar (the system one is hidden), with the caption buttons that a
// Linux window lacks without it, resize edges for the frameless window, and the page below on `bg`.
Item {
    id: frame
    default property alias content: page.data
    // The breadcrumb segments of the current location.
    property var breadcrumb: []
    // Whether the command palette's search button is shown (only to a signed-in user).
    property bool searchVisible: AppContainer.router.loggedIn
    readonly property int titleBarHeight: 36
    readonly property bool maximized: Window.window ? Window.window.visibility === Window.Maximized : false

    Rectangle {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: frame.titleBarHeight
        color: AppTheme.colors.bg

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: AppTheme.colors.border
        }

        // Pressing and moving drags the window; a double click toggles maximize. The desktop takes
        // the pointer once a move starts and the release never comes back here, so the move starts
        // only when the pointer has moved: a click stays a click and two make a double click.
        MouseArea {
            id: dragArea
            objectName: "titleBarDragArea"
            property point pressedAt
            property bool moving: false
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onPressed: mouse => {
                dragArea.pressedAt = Qt.point(mouse.x, mouse.y)
                dragArea.moving = false
            }
            onPositionChanged: mouse => {
                if (!dragArea.pressed || dragArea.moving)
                    return
                const distance = Qt.styleHints.startDragDistance
                if (Math.abs(mouse.x - dragArea.pressedAt.x) < distance && Math.abs(mouse.y - dragArea.pressedAt.y) < distance)
                    return
                dragArea.moving = true
                WindowControls.startMove(frame.Window.window)
            }
            onReleased: dragArea.moving = false
            onCanceled: dragArea.moving = false
            onDoubleClicked: frame.toggleMaximized()
        }

        Row {
            id: brand
            // Linux windows have no caption buttons at the left, so no room is kept for them.
            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
            spacing: 8

            Rectangle {
                width: 8
                height: 8
                radius: 4
                color: AppTheme.colors.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Ostrel"
                textFormat: Text.PlainText
                color: AppTheme.colors.textSecondary
                font.family: AppTypography.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.letterSpacing: 0.3
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Row {
            id: crumbs
            anchors { left: brand.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
            width: Math.min(implicitWidth, 360)
            clip: true
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: frame.breadcrumb.join(" / ")

            Repeater {
                model: frame.breadcrumb.map((text, i, all) => ({ text: text, first: i === 0, last: i === all.length - 1 }))
                delegate: Row {
                    id: crumb
                    required property var modelData
                    spacing: 6
                    Text {
                        visible: !crumb.modelData.first
                        text: "/"
                        color: AppTheme.colors.textMuted
                        font.family: AppTypography.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                    Text {
                        text: crumb.modelData.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, 170)
                        color: crumb.modelData.last ? AppTheme.colors.text : AppTheme.colors.textSecondary
                        font.family: AppTypography.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                }
            }
        }

        Row {
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom; bottomMargin: 1 }

            SearchAffordance {
                objectName: "searchAffordance"
                visible: frame.searchVisible
                anchors.verticalCenter: parent.verticalCenter
                onClicked: CommandPaletteModule.requestPalette()
            }
            Item { width: 6; height: 1; visible: frame.searchVisible }

            CaptionButton {
                objectName: "minimizeButton"
                iconName: "remove"
                label: "Minimize"
                onClicked: WindowControls.minimize(frame.Window.window)
            }
            CaptionButton {
                objectName: "maximizeButton"
                iconName: frame.maximized ? "filter_none" : "crop_square"
                label: frame.maximized ? "Restore" : "Maximize"
                onClicked: frame.toggleMaximized()
            }
            CaptionButton {
                iconName: "close"
                label: "Close"
                danger: true
                onClicked: WindowControls.close(frame.Window.window)
            }
        }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        color: AppTheme.colors.bg

        Item {
            id: page
            anchors.fill: parent
        }
    }

    // Resize handles along the edges of the frameless window.
    Repeater {
        model: frame.maximized ? [] : [
            { edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, cursor: Qt.SizeHorCursor },
            { edges: Qt.TopEdge, cursor: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
            { edges: Qt.LeftEdge | Qt.TopEdge, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.RightEdge | Qt.BottomEdge, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.RightEdge | Qt.TopEdge, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.LeftEdge | Qt.BottomEdge, cursor: Qt.SizeBDiagCursor }
        ]
        delegate: MouseArea {
            required property var modelData
            readonly property int grip: 4
            readonly property bool atLeft: modelData.edges & Qt.LeftEdge
            readonly property bool atRight: modelData.edges & Qt.RightEdge
            readonly property bool atTop: modelData.edges & Qt.TopEdge
            readonly property bool atBottom: modelData.edges & Qt.BottomEdge
            readonly property bool corner: (atLeft || atRight) && (atTop || atBottom)
            readonly property real thickness: corner ? grip * 2 : grip
            x: atRight ? (parent ? parent.width : 0) - thickness : 0
            y: atBottom ? (parent ? parent.height : 0) - thickness : 0
            width: atLeft || atRight ? thickness : (parent ? parent.width : 0)
            height: atTop || atBottom ? thickness : (parent ? parent.height : 0)
            cursorShape: modelData.cursor
            onPressed: WindowControls.startResize(Window.window, modelData.edges)
        }
    }

    function toggleMaximized() {
        WindowControls.toggleMaximized(frame.Window.window)
    }

    component CaptionButton: Rectangle {
        id: button
        property string iconName
        property string label
        property bool danger: false
        signal clicked()

        width: 46
        height: 35
        color: mouse.containsMouse ? (danger ? AppTheme.colors.danger : AppTheme.colors.hover) : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: button.clicked()

        MaterialIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: 16
            color: mouse.containsMouse && button.danger ? AppTheme.colors.onDanger : AppTheme.colors.textSecondary
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
        AppToolTip {
            visible: mouse.containsMouse
            delay: 600
            text: button.label
        }
    }
}

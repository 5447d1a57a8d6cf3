import QtQuick
import Ostrel

// One tile of the server rail: a picture, an icon or the first letter of the label on a rounded
// square that rounds less while selected or hovered; a bar at the left edge telling selection,
// hover and unread activity apart; and a dot for unread activity.
Item {
    id: icon
    property string label
    property string iconUrl
    // A Material icon name drawn instead of a picture or letter.
    property string iconName
    // White on the accent; on the idle tile the theme's text colour, so the light theme can read it.
    property color iconColor: selected ? "white" : AppTheme.colors.text
    property bool selected: false
    // Whether unread activity is shown (the rule that hides it for muted servers is applied by the caller).
    property bool unread: false
    property color idleColor: AppTheme.colors.surfaceRaised
    signal clicked()

    readonly property bool hovered: mouse.containsMouse
    // Entering the rail by keyboard lands on the selected server.
    readonly property bool regionCurrent: selected

    width: 56
    height: 48
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label + (unread ? ", unread messages" : "")
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.onPressAction: icon.clicked()
    Keys.onReturnPressed: icon.clicked()
    Keys.onEnterPressed: icon.clicked()
    Keys.onSpacePressed: icon.clicked()
    Keys.onUpPressed: event => event.accepted = icon._step(false)
    Keys.onDownPressed: event => event.accepted = icon._step(true)
    function _step(forward: bool): bool {
        for (let p = icon.parent; p; p = p.parent) {
            const region = p as FocusRegion
            if (region)
                return region.step(icon, forward, null)
        }
        return false
    }

    Rectangle {
        objectName: "indicatorBar"
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        width: 4
        height: ServerRules.barHeight(icon.selected, icon.hovered, icon.unread)
        radius: 2
        color: AppTheme.colors.text
        Behavior on height { NumberAnimation { duration: Motion.duration > 0 ? 150 : 0; easing.type: Easing.InOutQuad } }
    }

    Rectangle {
        id: tile
        objectName: "tile"
        x: 4
        width: 48
        height: 48
        radius: icon.selected || icon.hovered ? 12 : 18
        color: icon.selected ? AppTheme.colors.accent : icon.idleColor
        clip: true
        Behavior on radius { NumberAnimation { duration: Motion.duration > 0 ? 150 : 0; easing.type: Easing.InOutQuad } }
        Behavior on color { ColorAnimation { duration: Motion.duration > 0 ? 150 : 0; easing.type: Easing.InOutQuad } }

        Image {
            id: picture
            anchors.fill: parent
            visible: icon.iconUrl.length > 0 && status === Image.Ready
            source: icon.iconUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: icon.iconName.length > 0
            name: icon.iconName
            size: 22
            color: icon.iconColor
        }
        Text {
            anchors.centerIn: parent
            visible: icon.iconName.length === 0 && !picture.visible
            text: ServerRules.initial(icon.label)
            textFormat: Text.PlainText
            color: icon.selected ? "white" : AppTheme.colors.text
            font.family: AppTypography.fontFamily
            font.bold: true
            font.pointSize: 18
        }
    }

    Rectangle {
        objectName: "unreadMarker"
        visible: icon.unread && !icon.selected
        width: 10
        height: 10
        radius: 5
        x: tile.x + tile.width - 9
        y: tile.y + tile.height - 9
        color: AppTheme.colors.danger
        border.width: 2
        border.color: AppTheme.colors.bg
    }

    FocusHalo {
        anchors.fill: tile
        radius: tile.radius + 2
        shown: icon.activeFocus
    }

    MouseArea {
        id: mouse
        anchors.fill: tile
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: icon.clicked()
    }

    AppToolTip {
        text: icon.label
        visible: icon.hovered && icon.label.length > 0
    }
}

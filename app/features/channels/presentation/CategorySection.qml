import QtQuick
import Ostrel

// The header row of one category of the channel tree: a chevron, the name in capitals, and a "+"
// that creates a channel in it. A click on the row folds or unfolds the category; its channels are
// the rows that follow it in the tree.
Item {
    id: section
    property string name
    property bool expanded: true
    signal toggleRequested()
    signal createRequested()

    implicitHeight: 28
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: section.name
    // Qt 6.4 has no expanded state for Qt Quick items: a screen reader hears it after the name.
    Accessible.description: section.expanded ? "expanded" : "collapsed"
    Accessible.focusable: true
    Accessible.ignored: !visible
    Accessible.onPressAction: section.toggleRequested()
    Keys.onReturnPressed: section.toggleRequested()
    Keys.onEnterPressed: section.toggleRequested()
    Keys.onSpacePressed: section.toggleRequested()
    Keys.onLeftPressed: if (section.expanded) section.toggleRequested()
    Keys.onRightPressed: if (!section.expanded) section.toggleRequested()
    Keys.onUpPressed: section._step(section, false)
    Keys.onDownPressed: section._step(section, true)
    function _step(from: Item, forward: bool): bool {
        // Arrows stay inside the tree.
        let tree = null
        for (let p = section.parent; p; p = p.parent) {
            if (!tree)
                tree = p as ListView
            const region = p as FocusRegion
            if (region)
                return region.step(from, forward, tree)
        }
        return false
    }

    FocusHalo {
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        radius: 4
        shown: section.activeFocus
    }

    MouseArea {
        id: headerMouse
        objectName: "categoryHeader"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: section.toggleRequested()
    }
    MaterialIcon {
        id: chevron
        anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
        name: section.expanded ? "expand_more" : "chevron_right"
        size: 14
        color: headerMouse.containsMouse ? AppTheme.colors.text : AppTheme.colors.textMuted
    }
    AppText {
        anchors { left: chevron.right; leftMargin: 2; right: plus.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
        text: section.name.toUpperCase()
        textStyle: AppTypography.labelSmall
        lineHeight: 1
        color: headerMouse.containsMouse ? AppTheme.colors.text : AppTheme.colors.textMuted
        elide: Text.ElideRight
    }
    Rectangle {
        id: plus
        objectName: "createChannelButton"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: 20
        height: 20
        radius: 4
        color: plusMouse.containsMouse ? AppTheme.colors.hover : "transparent"
        activeFocusOnTab: section.visible
        Accessible.role: Accessible.Button
        Accessible.name: "Create Channel in " + section.name.toUpperCase()
        Accessible.focusable: true
        Accessible.ignored: !section.visible
        Accessible.onPressAction: section.createRequested()
        Keys.onReturnPressed: section.createRequested()
        Keys.onEnterPressed: section.createRequested()
        Keys.onSpacePressed: section.createRequested()
        Keys.onUpPressed: section._step(plus, false)
        Keys.onDownPressed: section._step(plus, true)
        FocusHalo {
            shown: plus.activeFocus
        }
        MaterialIcon {
            anchors.centerIn: parent
            name: "add"
            size: 16
            color: plusMouse.containsMouse ? AppTheme.colors.text : AppTheme.colors.textMuted
        }
        MouseArea {
            id: plusMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: section.createRequested()
        }
        AppToolTip {
            text: "Create Channel"
            visible: plusMouse.containsMouse
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Ostrel

// The open pull requests, one entry each; arrows move, Enter or Space opens.
Rectangle {
    id: root
    property var pulls: []
    property int selectedIndex: -1
    signal picked(int number)

    color: AppTheme.colors.surface

    ListView {
        id: list
        objectName: "prList"
        anchors.fill: parent
        clip: true
        model: root.pulls
        currentIndex: root.selectedIndex
        activeFocusOnTab: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: "Pull requests"
        T.ScrollBar.vertical: AppScrollBar {}
        Keys.onReturnPressed: root._pickCurrent()
        Keys.onEnterPressed: root._pickCurrent()
        Keys.onSpacePressed: root._pickCurrent()

        delegate: Rectangle {
            id: entry
            required property var modelData
            required property int index
            readonly property bool selected: entry.index === root.selectedIndex
            width: list.width
            height: column.implicitHeight + 16
            color: entry.selected ? AppTheme.colors.selected : hover.hovered ? AppTheme.colors.hover : "transparent"
            Accessible.role: Accessible.ListItem
            Accessible.name: "#" + entry.modelData.number + " " + entry.modelData.title
                + (entry.modelData.draft ? ", draft" : "") + ", by " + entry.modelData.login
            Accessible.selected: entry.selected
            Accessible.onPressAction: root.picked(entry.modelData.number)

            FocusHalo { anchors.margins: 1; radius: 4; shown: list.activeFocus && list.currentIndex === entry.index }

            Column {
                id: column
                x: 12
                y: 8
                width: parent.width - 24
                spacing: 3
                Row {
                    spacing: 6
                    MaterialIcon {
                        name: entry.modelData.draft ? "edit_note" : "merge_type"
                        size: 14
                        color: entry.modelData.draft ? AppTheme.colors.textMuted : AppTheme.colors.success
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    ForgeLabel { text: "#" + entry.modelData.number; size: 11; color: AppTheme.colors.textMuted; wrapMode: Text.NoWrap }
                    ForgeLabel { visible: entry.modelData.draft; text: "Draft"; size: 10; color: AppTheme.colors.textMuted; wrapMode: Text.NoWrap }
                }
                ForgeLabel {
                    width: parent.width
                    text: entry.modelData.title
                    size: 12
                    weight: entry.selected ? Font.DemiBold : Font.Normal
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                ForgeLabel {
                    width: parent.width
                    text: entry.modelData.login + " · " + entry.modelData.headRef + " → " + entry.modelData.baseRef
                    size: 11
                    color: AppTheme.colors.textMuted
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
            }
            HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
            TapHandler {
                onTapped: {
                    list.currentIndex = entry.index
                    root.picked(entry.modelData.number)
                }
            }
        }
    }

    function _pickCurrent() {
        if (list.currentIndex >= 0 && list.currentIndex < root.pulls.length)
            root.picked(root.pulls[list.currentIndex].number)
    }
}

import QtQuick
import Ostrel

// One category of the channel tree: a header that folds it, with a "+" that creates a channel in
// it, and its channels below while expanded.
Column {
    id: section
    // A channelCategory record.
    property var category
    property UnreadSource unreadSource: null
    property bool expanded: true
    signal createRequested()
    signal editRequested(var channel)
    signal deleteRequested(var channel)

    readonly property bool branches: category ? ChannelRules.isBranchCategory(category.name) : false
    // One entry per channel, carrying what its tile shows and does.
    readonly property var entries: {
        const list = []
        const channels = section.category ? section.category.channels : []
        for (const channel of channels) {
            const ch = channel
            list.push({ channel: ch, branch: section.branches, unreadSource: section.unreadSource,
                        edit: () => section.editRequested(ch), remove: () => section.deleteRequested(ch) })
        }
        return list
    }

    Item {
        width: section.width
        height: 28

        MouseArea {
            id: headerMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: section.expanded = !section.expanded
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
            text: section.category ? section.category.name.toUpperCase() : ""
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
            Accessible.role: Accessible.Button
            Accessible.name: "Create Channel"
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

    Repeater {
        model: section.expanded ? section.entries : []
        delegate: ChannelTile {
            required property var modelData
            width: parent ? parent.width : 0
            channel: modelData.channel
            branch: modelData.branch
            unreadSource: modelData.unreadSource
            onEditRequested: modelData.edit()
            onDeleteRequested: modelData.remove()
        }
    }
}

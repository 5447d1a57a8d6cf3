pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ostrel

// One checkbox per server: a muted server raises no notifications and shows no unread marker.
ColumnLayout {
    id: panel
    readonly property ServersNotifier servers: AppContainer.serverSession.servers
    readonly property list<string> mutedIds: muted.value

    // Nothing while the list is loading, failed or empty.
    readonly property bool hasServers: servers.status === "data" && servers.servers.length > 0
    spacing: 8

    PrefValue {
        id: muted
        key: "notifications.muted_servers"
    }

    RowLayout {
        Layout.fillWidth: true
        AppText {
            Layout.fillWidth: true
            text: "MUTED SERVERS"
            textStyle: AppTypography.labelSmall
            font.weight: Font.Bold
            font.letterSpacing: 0.6
            color: AppTheme.colors.textSecondary
            Accessible.role: Accessible.Heading
            Accessible.name: "Muted servers"
        }
        QuietAction {
            text: "Restore defaults"
            visible: panel.mutedIds.length > 0
            onClicked: muted.reset()
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: list.implicitHeight + 2
        radius: 8
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border

        Column {
            id: list
            x: 1
            y: 1
            width: parent.width - 2
            Repeater {
                model: panel.servers.servers
                delegate: Item {
                    id: entry
                    required property var modelData
                    readonly property bool isMuted: panel.mutedIds.indexOf(modelData.id) >= 0
                    width: list.width
                    height: 44
                    DesktopCheckbox {
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        label: entry.modelData.name
                        value: entry.isMuted
                        onChangeRequested: (v) => SettingsModule.setServerMuted(entry.modelData.id, v)
                    }
                    Rectangle {
                        visible: entry.isMuted
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: tag.implicitWidth + 12
                        implicitHeight: 20
                        radius: 4
                        color: AppTheme.colors.surfaceHigh
                        AppText {
                            id: tag
                            anchors.centerIn: parent
                            text: "Muted"
                            textStyle: AppTypography.labelSmall
                            color: AppTheme.colors.textSecondary
                        }
                    }
                }
            }
        }
    }
}

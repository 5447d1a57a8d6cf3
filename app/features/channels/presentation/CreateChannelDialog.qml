import QtQuick
import QtQuick.Layouts
import Ostrel

// Creates a text, voice or game channel in a category. A failure keeps the dialog open with its input.
AppDialog {
    id: dialog
    property ChannelsNotifier channels: null
    property string categoryId
    property string channelType: "text"
    property bool creating: false

    title: "Create Channel"
    maxWidth: 440
    submitAction: () => dialog.create()

    function openFor(categoryId) {
        dialog.categoryId = categoryId
        dialog.open()
    }
    onAboutToShow: {
        dialog.channelType = "text"
        dialog.creating = false
        nameField.text = ""
        nameField.focusInput()
    }

    function create() {
        const name = nameField.text.trim()
        if (name.length === 0 || dialog.creating || !dialog.channels)
            return
        dialog.creating = true
        dialog.channels.createChannelFromView(dialog.categoryId, name, dialog.channelType).then(result => {
            dialog.creating = false
            if (result.ok)
                dialog.close()
        })
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: {
                const list = []
                for (const row of [{ type: "text", label: "Text", icon: "tag" },
                                   { type: "voice", label: "Voice", icon: "volume_up" },
                                   { type: "game", label: "Game", icon: "sports_esports" }]) {
                    const type = row.type
                    list.push({ label: row.label, icon: row.icon, chosen: dialog.channelType === type,
                                choose: () => dialog.channelType = type })
                }
                return list
            }
            delegate: Rectangle {
                id: choice
                required property var modelData
                readonly property bool chosen: modelData.chosen
                Layout.fillWidth: true
                implicitHeight: 56
                radius: 8
                color: chosen ? AppTheme.colors.accentSoft : (choiceMouse.containsMouse ? AppTheme.colors.hover : AppTheme.colors.surface)
                border.width: chosen ? 1.5 : 1
                border.color: chosen ? AppTheme.colors.accent : AppTheme.colors.border
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    MaterialIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: choice.modelData.icon
                        size: 20
                        color: choice.chosen ? AppTheme.colors.accent : AppTheme.colors.textSecondary
                    }
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: choice.modelData.label
                        textStyle: AppTypography.labelLarge
                        lineHeight: 1
                        color: choice.chosen ? AppTheme.colors.accent : AppTheme.colors.text
                    }
                }
                MouseArea {
                    id: choiceMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: choice.modelData.choose()
                }
            }
        }
    }

    AppTextField {
        id: nameField
        objectName: "channelNameField"
        Layout.fillWidth: true
        label: "Channel name"
        placeholderText: "new-channel"
        input.leftPadding: 32

        MaterialIcon {
            parent: nameField.input
            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
            name: dialog.channelType === "voice" ? "volume_up" : "tag"
            size: 16
            color: AppTheme.colors.textMuted
        }
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            objectName: "createButton"
            label: "Create"
            primary: true
            busy: dialog.creating
            onClicked: dialog.create()
        }
    ]
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Dialogs
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
import Ostrel

// The text box at the bottom of a channel: command menu, AI banner, drop box, reply and edit
// banners, and the field with its attach, emoji and send buttons. The rules live in
// MessageComposer; this file draws them and forwards keys, files and emoji.
Item {
    id: root
    property string channelId
    // Empty in a direct conversation.
    property string serverId
    property MessagesNotifier store: null

    implicitHeight: column.implicitHeight
    implicitWidth: 480

    MessageComposer {
        id: composer
        channelId: root.channelId
        serverId: root.serverId
        store: root.store
        onTextReplaced: caret => {
            if (field.text !== composer.text)
                field.text = composer.text
            field.cursorPosition = Math.min(caret, field.length)
        }
        onFocusRequested: field.forceActiveFocus()
        onToastRequested: (message, kind) => AppOverlay.showToast(root, message, kind)
    }

    // The composer of the running screen, for the tests and the screenshot harness.
    readonly property alias composer: composer

    function replyAuthor(message) {
        if (!message)
            return ""
        return message.authorDisplayName || message.authorUsername || "Unknown"
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 6

        // Command menu.
        Rectangle {
            Layout.fillWidth: true
            visible: composer.commandMenuVisible
            implicitHeight: Math.min(200, commandList.contentHeight + 8)
            radius: 8
            color: AppTheme.colors.surfaceRaised
            border.color: AppTheme.colors.border
            ListView {
                id: commandList
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                model: composer.commands
                boundsBehavior: Flickable.StopAtBounds
                Basic.ScrollBar.vertical: AppScrollBar {}
                delegate: Rectangle {
                    id: commandRow
                    required property var modelData
                    width: ListView.view.width
                    height: 36
                    radius: 6
                    color: rowArea.containsMouse ? AppTheme.colors.hover : "transparent"
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 10
                        AppText {
                            text: commandRow.modelData.name
                            textStyle: AppTypography.titleSmall
                            color: AppTheme.colors.accent
                            lineHeight: 1
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: commandRow.modelData.description
                            textStyle: AppTypography.bodySmall
                            color: AppTheme.colors.textSecondary
                            elide: Text.ElideRight
                            lineHeight: 1
                        }
                    }
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: commandRow.modelData.composer.insertCommand(commandRow.modelData.name)
                    }
                }
            }
        }

        // The AI question is on its way.
        Banner {
            visible: composer.aiPending
            AppSpinner { size: 14 }
            AppText {
                Layout.fillWidth: true
                text: "Ostrel AI is thinking..."
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
                lineHeight: 1
            }
        }

        // Files are dragged over the composer.
        Rectangle {
            Layout.fillWidth: true
            visible: composer.dragging
            implicitHeight: 64
            radius: 8
            color: AppTheme.colors.accentSoft
            border.color: AppTheme.colors.accent
            Column {
                anchors.centerIn: parent
                spacing: 2
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Drop to upload"
                    textStyle: AppTypography.titleSmall
                    color: AppTheme.colors.text
                }
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Up to 25 MB"
                    textStyle: AppTypography.bodySmall
                    color: AppTheme.colors.textSecondary
                }
            }
        }

        Banner {
            visible: root.store !== null && root.store.replyTarget !== null && root.store.replyTarget !== undefined
            MaterialIcon { name: "reply"; size: 16; color: AppTheme.colors.textSecondary }
            AppText {
                text: "Replying to " + root.replyAuthor(root.store ? root.store.replyTarget : null)
                textStyle: AppTypography.labelLarge
                color: AppTheme.colors.text
                lineHeight: 1
            }
            AppText {
                Layout.fillWidth: true
                text: root.store && root.store.replyTarget ? root.store.replyTarget.content : ""
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
                lineHeight: 1
            }
            ComposerButton { icon: "close"; tip: "Cancel reply"; onClicked: root.store.setReplyTarget(null) }
        }

        Banner {
            visible: root.store !== null && root.store.editTarget !== null && root.store.editTarget !== undefined
            MaterialIcon { name: "edit"; size: 16; color: AppTheme.colors.textSecondary }
            AppText {
                text: "Editing message"
                textStyle: AppTypography.labelLarge
                color: AppTheme.colors.text
                lineHeight: 1
            }
            AppText {
                Layout.fillWidth: true
                text: root.store && root.store.editTarget ? root.store.editTarget.content : ""
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
                lineHeight: 1
            }
            ComposerButton { icon: "close"; tip: "Cancel edit"; onClicked: root.store.setEditTarget(null) }
        }

        // The field.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.max(44, Math.min(fieldScroll.lineHeight * 6, field.contentHeight) + 20)
            radius: 8
            color: AppTheme.colors.surface
            border.width: composer.dragging || field.activeFocus ? 2 : 1
            border.color: composer.dragging ? AppTheme.colors.accent
                        : field.activeFocus ? AppTheme.colors.focusRing : AppTheme.colors.border

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                spacing: 4

                ComposerButton {
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 6
                    icon: composer.uploading ? "hourglass_top" : "add_circle"
                    tip: "Attach a file"
                    onClicked: filePicker.open()
                }

                Basic.ScrollView {
                    id: fieldScroll
                    readonly property real lineHeight: field.font.pixelSize * 1.45
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    clip: true
                    Basic.ScrollBar.vertical: AppScrollBar {}

                    Basic.TextArea {
                        id: field
                        wrapMode: TextEdit.Wrap
                        placeholderText: "Send a message... (/ for commands)"
                        placeholderTextColor: AppTheme.colors.textMuted
                        color: AppTheme.colors.text
                        selectionColor: AppTheme.colors.accentSoft
                        selectedTextColor: AppTheme.colors.text
                        font: AppTypography.bodyMedium.font
                        background: null
                        padding: 4
                        focus: true
                        onTextChanged: composer.textEdited(text)
                        Keys.onReturnPressed: event => {
                            event.accepted = composer.handleEnter(event.modifiers & Qt.ShiftModifier,
                                                                  event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))
                        }
                        Keys.onEnterPressed: event => {
                            event.accepted = composer.handleEnter(event.modifiers & Qt.ShiftModifier,
                                                                  event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))
                        }
                        Keys.onEscapePressed: event => { event.accepted = composer.handleEscape() }
                    }
                }

                ComposerButton {
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 6
                    icon: "sentiment_satisfied"
                    tip: "Emoji"
                    onClicked: emojiPopup.open()
                }
                ComposerButton {
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 6
                    visible: composer.hasText
                    icon: "send"
                    tip: "Send"
                    accent: true
                    onClicked: composer.send()
                }
            }
        }
    }

    DropArea {
        anchors.fill: parent
        onEntered: drag => {
            if (drag.hasUrls)
                composer.dragging = true
        }
        onExited: composer.dragging = false
        onDropped: drop => {
            composer.dragging = false
            if (drop.hasUrls) {
                composer.uploadFiles(drop.urls, [])
                drop.accept()
            }
        }
    }

    FileDialog {
        id: filePicker
        title: "Attach a file"
        fileMode: FileDialog.OpenFile
        onAccepted: composer.uploadFiles([selectedFile], [])
    }

    T.Popup {
        id: emojiPopup
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        T.Overlay.modal: Rectangle { color: AppTheme.colors.scrim }
        contentItem: EmojiPicker {
            onPicked: emoji => {
                emojiPopup.close()
                const hasCaret = field.activeFocus || field.cursorPosition > 0 || field.selectedText.length > 0
                composer.insertEmoji(emoji, hasCaret ? field.selectionStart : -1, hasCaret ? field.selectionEnd : -1)
            }
        }
    }

    component Banner: Rectangle {
        default property alias content: bannerRow.data
        Layout.fillWidth: true
        implicitHeight: 32
        radius: 6
        color: AppTheme.colors.surfaceRaised
        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 4
            spacing: 8
        }
    }

    component ComposerButton: Rectangle {
        id: button
        property string icon
        property string tip
        property bool accent: false
        signal clicked()
        implicitWidth: 30
        implicitHeight: 30
        radius: 6
        color: button.accent ? AppTheme.colors.accent : (buttonArea.containsMouse ? AppTheme.colors.hover : "transparent")
        MaterialIcon {
            anchors.centerIn: parent
            name: button.icon
            size: 20
            color: button.accent ? AppTheme.colors.onAccent : AppTheme.colors.textSecondary
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
        AppToolTip { text: button.tip; visible: buttonArea.containsMouse }
    }
}

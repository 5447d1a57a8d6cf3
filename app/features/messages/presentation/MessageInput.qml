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
    // Where the text goes, for the field's spoken name ("Message #general").
    property string channelName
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

    // The text field, for the screen that gives it the first focus.
    readonly property alias field: field

    // Tab and Shift+Tab leave the field (a message holds no tab characters): focus moves along the
    // window's focus chain to the list, the panes and the buttons.
    function moveFocus(forward) {
        const next = field.nextItemInFocusChain(forward)
        if (next && next !== field)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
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
                    objectName: "attachButton"
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 6
                    iconName: composer.uploading ? "hourglass_top" : "add_circle"
                    tip: "Attach a file"
                    onClicked: desktopPicker.open()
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
                        objectName: "composerField"
                        Accessible.name: root.channelName.length > 0 ? "Message #" + root.channelName : "Message"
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
                        Keys.onTabPressed: event => {
                            event.accepted = true
                            root.moveFocus(true)
                        }
                        Keys.onBacktabPressed: event => {
                            event.accepted = true
                            root.moveFocus(false)
                        }
                        // Up in an empty field edits the user's newest message.
                        Keys.onUpPressed: event => {
                            event.accepted = field.length === 0 && root.store !== null && root.store.editLastOwnMessage()
                        }
                    }
                }

                ComposerButton {
                    objectName: "emojiButton"
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 6
                    iconName: "sentiment_satisfied"
                    tip: "Emoji"
                    onClicked: emojiPopup.open()
                }
                ComposerButton {
                    objectName: "sendButton"
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 6
                    visible: composer.hasText
                    iconName: "send"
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

    // The desktop's own file chooser where the platform offers one (the portal's, GTK's), else
    // Qt's own dialog.
    // The desktop's own chooser first; Qt's dialog where the desktop offers none.
    PortalFilePicker {
        id: desktopPicker
        title: "Attach a file"
        onAccepted: urls => composer.uploadFiles(urls, [])
        onRejected: field.forceActiveFocus()
        onUnavailable: filePicker.open()
    }
    FileDialog {
        id: filePicker
        objectName: "filePicker"
        title: "Attach a file"
        fileMode: FileDialog.OpenFile
        onAccepted: composer.uploadFiles([selectedFile], [])
        onRejected: field.forceActiveFocus()
    }

    EmojiPickerPopup {
        id: emojiPopup
        objectName: "emojiPopup"
        onPicked: emoji => {
            const hasCaret = field.activeFocus || field.cursorPosition > 0 || field.selectedText.length > 0
            composer.insertEmoji(emoji, hasCaret ? field.selectionStart : -1, hasCaret ? field.selectionEnd : -1)
        }
        onClosed: field.forceActiveFocus()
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

    component ComposerButton: T.AbstractButton {
        id: button
        property string iconName
        property string tip
        property bool accent: false
        implicitWidth: 30
        implicitHeight: 30
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button
        Accessible.name: tip
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        contentItem: MaterialIcon {
            name: button.iconName
            size: 20
            color: button.accent ? AppTheme.colors.onAccent : AppTheme.colors.textSecondary
        }
        background: Rectangle {
            radius: 6
            color: button.accent ? AppTheme.colors.accent : (button.hovered ? AppTheme.colors.hover : "transparent")
            FocusHalo { radius: parent.radius; shown: button.visualFocus }
        }
        AppToolTip { text: button.tip; visible: button.hovered }
    }
}

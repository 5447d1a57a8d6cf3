import QtQuick
import QtQuick.Layouts
import Ostrel

// Sets up live match tracking: the backend's personal game-state config, to copy, or to write into
// the game's cfg folder when the game is installed on this machine.
AppDialog {
    id: dialog
    property string channelId
    property var previewState: undefined
    // "Link Steam account" was chosen: this dialog has closed and the link dialog should open.
    signal linkRequested()

    objectName: "gsiSetupDialog"
    title: "Live match tracking"
    iconName: "sensors"
    maxWidth: 560
    scrollable: true

    GsiSetupFlow { id: flow }
    onAboutToShow: {
        if (previewState !== undefined)
            flow.preview(previewState)
        else
            flow.run(channelId)
    }
    onOpened: focusFirst.restart()
    Timer {
        id: focusFirst
        interval: 0
        onTriggered: {
            const first = [linkButton, retryButton, copyButton].find(b => b.visible)
            if (first)
                first.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
    Connections {
        target: flow
        function onChanged() { if (dialog.opened) focusFirst.restart() }
    }

    AppSpinner { Layout.alignment: Qt.AlignHCenter; visible: flow.loading; size: 24 }

    ColumnLayout {
        objectName: "needsLinkView"
        Layout.fillWidth: true
        visible: !flow.loading && flow.needsLink
        spacing: 10
        AppText { text: "Link your Steam account first"; textStyle: AppTypography.titleMedium }
        AppText {
            Layout.fillWidth: true
            text: "Live match cards belong to a Steam account. Link yours, then run this setup again."
            color: AppTheme.colors.textSecondary
            wrapMode: Text.Wrap
        }
        AppButton {
            id: linkButton
            kind: "filled"
            text: "Link Steam account"
            onClicked: {
                dialog.close()
                dialog.linkRequested()
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: !flow.loading && !flow.needsLink && flow.error !== ""
        spacing: 10
        AppText { Layout.fillWidth: true; text: flow.error; color: AppTheme.colors.danger; wrapMode: Text.Wrap }
        AppButton { id: retryButton; kind: "outlined"; text: "Try again"; onClicked: flow.run(dialog.channelId) }
    }

    ColumnLayout {
        objectName: "configView"
        Layout.fillWidth: true
        visible: !flow.loading && flow.error === ""
        spacing: 10
        AppText {
            Layout.fillWidth: true
            text: "CS2 itself streams your match to Ostrel — an official Valve feature, no software to install."
            color: AppTheme.colors.textSecondary
            wrapMode: Text.Wrap
        }
        Repeater {
            model: ["Copy the config below.",
                    "Save it as " + flow.filename + " inside Counter-Strike Global Offensive > game > csgo > cfg (in your Steam library folder).",
                    "Restart CS2. Your matches now appear here as live cards."]
            delegate: RowLayout {
                id: step
                required property string modelData
                required property int index
                Layout.fillWidth: true
                spacing: 6
                AppText { Layout.alignment: Qt.AlignTop; text: (step.index + 1) + "."; font.weight: Font.Bold; color: AppTheme.colors.accent }
                AppText { Layout.fillWidth: true; text: step.modelData; wrapMode: Text.Wrap }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(configText.implicitHeight + 16, 180)
            color: AppTheme.colors.surface
            border.color: AppTheme.colors.border
            radius: 6
            Flickable {
                anchors { fill: parent; margins: 8 }
                contentHeight: configText.implicitHeight
                contentWidth: width
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                TextEdit {
                    id: configText
                    objectName: "configText"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    text: flow.config
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: AppTheme.colors.textSecondary
                    wrapMode: TextEdit.WrapAnywhere
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Game-state config"
                }
            }
        }
        RowLayout {
            spacing: 8
            AppButton {
                id: copyButton
                objectName: "copyConfig"
                kind: "filled"
                iconName: flow.copied ? "check" : "content_copy"
                text: flow.copied ? "Copied" : "Copy config"
                onClicked: flow.copy()
            }
            AppButton {
                objectName: "writeConfig"
                visible: flow.gameFolder !== "" && flow.config !== ""
                kind: "outlined"
                iconName: "save"
                text: flow.writtenPath !== "" ? "Saved in the game's folder" : "Save into CS2's cfg folder"
                enabled: flow.writtenPath === ""
                onClicked: flow.writeToGame()
            }
        }
        AppText {
            Layout.fillWidth: true
            visible: flow.writtenPath !== "" || flow.writeError !== ""
            text: flow.writtenPath !== "" ? "Saved as " + flow.writtenPath + ". Restart CS2 to start tracking." : flow.writeError
            textStyle: AppTypography.bodySmall
            color: flow.writtenPath !== "" ? AppTheme.colors.success : AppTheme.colors.danger
            wrapMode: Text.Wrap
        }
        AppText {
            Layout.fillWidth: true
            text: "Keep this config to yourself — the link inside it is what lets the game post as you."
            font.pixelSize: 11
            color: AppTheme.colors.textMuted
            wrapMode: Text.Wrap
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// The settings page: sections on the left, the chosen section's rows on the right, and a search
// across every row. Esc clears the search, then closes the page; Ctrl+F goes back to the search.
FocusScope {
    id: shell
    objectName: "settingsShell"
    readonly property bool compact: width < 760
    readonly property SettingsScreenState screen: screenState
    readonly property var panels: screenState.panels

    focus: true
    Accessible.role: Accessible.Pane
    Accessible.name: "Settings"

    SettingsScreenState {
        id: screenState
    }

    // Announced before the router leaves the page.
    signal closing()

    function close() {
        shell.closing()
        SettingsModule.closeSettings()
    }
    function clearOrClose() {
        if (screenState.query !== "") {
            searchField.text = ""
            screenState.query = ""
        } else {
            shell.close()
        }
    }
    function focusSearch() {
        if (!shell.compact)
            searchField.focusInput()
    }
    function runAction(action) {
        switch (action) {
        case "editProfile":
            profileEditor.open()
            break
        case "changeEmail":
            emailDialog.open()
            break
        case "changePassword":
            passwordDialog.open()
            break
        case "github":
            githubDialog.open()
            break
        case "copyUserId": {
            const user = AppContainer.auth.currentUser
            SettingsModule.copyText(user ? user.id : "")
            AppOverlay.showToast(shell, "User ID copied", ToastKind.Success)
            break
        }
        case "resetAll":
            AppOverlay.showConfirmDialog(shell, "Reset all settings?",
                                         "Every preference goes back to its default. Your account, servers and messages are not affected.",
                                         "Reset").then(confirmed => {
                shell.forceActiveFocus()
                if (!confirmed)
                    return
                SettingsModule.resetAllSettings()
                if (shell.visible)
                    AppOverlay.showToast(shell, "Settings reset to defaults", ToastKind.Success)
            })
            break
        }
    }
    function askLogout() {
        AppOverlay.showConfirmDialog(shell, "Log out?", "You will need to sign in again to use Ostrel.", "Log out")
            .then(confirmed => {
                shell.forceActiveFocus()
                if (confirmed)
                    SettingsModule.logout()
            })
    }

    Keys.onEscapePressed: clearOrClose()
    Shortcut {
        sequence: "Ctrl+F"
        onActivated: shell.focusSearch()
    }
    function takeFirstFocus() {
        if (shell.compact)
            navList.forceActiveFocus()
        else
            searchField.focusInput()
    }
    // The size is known only once the page is laid out, and it decides whether there is a search field.
    Timer {
        running: true
        interval: 0
        onTriggered: shell.takeFirstFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.bg
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Navigation column
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: shell.compact ? 56 : 220
            color: AppTheme.colors.surface

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: shell.compact ? 8 : 12
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    AppText {
                        Layout.fillWidth: true
                        visible: !shell.compact
                        text: "Settings"
                        textStyle: AppTypography.titleMedium
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Rectangle {
                        id: escChip
                        objectName: "closeSettingsButton"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: escLabel.implicitWidth + 12
                        implicitHeight: 20
                        radius: 4
                        color: escMouse.containsMouse || activeFocus ? AppTheme.colors.surfaceHigh : "transparent"
                        border.color: AppTheme.colors.border
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: "Close settings"
                        Accessible.onPressAction: shell.close()
                        Keys.onReturnPressed: shell.close()
                        Keys.onSpacePressed: shell.close()
                        AppText {
                            id: escLabel
                            anchors.centerIn: parent
                            text: "esc"
                            textStyle: AppTypography.labelSmall
                            color: AppTheme.colors.textSecondary
                        }
                        MouseArea {
                            id: escMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: shell.close()
                        }
                        AppToolTip {
                            text: "Close settings"
                            visible: escMouse.containsMouse
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: AppTheme.colors.border
                }

                AppTextField {
                    id: searchField
                    objectName: "settingsSearch"
                    Layout.fillWidth: true
                    visible: !shell.compact
                    placeholderText: "Search settings"
                    input.Accessible.name: "Search settings"
                    onTextChanged: screenState.query = text
                    KeyNavigation.tab: navList
                }

                ListView {
                    id: navList
                    objectName: "settingsNav"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 2
                    model: screenState.navItems
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    currentIndex: {
                        for (let i = 0; i < screenState.navItems.length; ++i)
                            if (screenState.navItems[i].key === screenState.shownSection)
                                return i
                        return -1
                    }
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: "Sections"
                    Keys.onReturnPressed: if (currentItem) screenState.selectedSection = screenState.navItems[currentIndex].key
                    Keys.onSpacePressed: if (currentItem) screenState.selectedSection = screenState.navItems[currentIndex].key
                    Keys.onUpPressed: if (currentIndex > 0) screenState.selectedSection = screenState.navItems[currentIndex - 1].key
                    Keys.onDownPressed: if (currentIndex < count - 1) screenState.selectedSection = screenState.navItems[currentIndex + 1].key
                    section.property: "group"
                    delegate: Item {
                        id: navItem
                        required property var modelData
                        required property int index
                        readonly property bool selected: modelData.key === screenState.shownSection
                        readonly property bool firstOfGroup: index === 0 || screenState.navItems[index - 1].group !== modelData.group
                        width: navList.width
                        height: (firstOfGroup && !shell.compact ? 28 : 0) + 32
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.title
                        Accessible.selected: selected
                        Accessible.onPressAction: screenState.selectedSection = navItem.modelData.key

                        AppText {
                            visible: navItem.firstOfGroup && !shell.compact
                            x: 8
                            y: 10
                            text: navItem.modelData.group === "user" ? "USER" : "APP"
                            textStyle: AppTypography.labelSmall
                            font.weight: Font.Bold
                            color: AppTheme.colors.textMuted
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 32
                            radius: 6
                            color: navItem.selected ? AppTheme.colors.selected
                                 : navMouse.containsMouse ? AppTheme.colors.hover : "transparent"
                            border.width: navList.activeFocus && navItem.selected ? 2 : 0
                            border.color: AppTheme.colors.focusRing

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: shell.compact ? 0 : 8
                                anchors.rightMargin: 8
                                spacing: 10
                                MaterialIcon {
                                    Layout.alignment: shell.compact ? Qt.AlignHCenter : Qt.AlignVCenter
                                    Layout.fillWidth: shell.compact
                                    name: navItem.modelData.icon
                                    size: 16
                                    color: navItem.selected ? AppTheme.colors.text : AppTheme.colors.textSecondary
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    visible: !shell.compact
                                    text: navItem.modelData.title
                                    textStyle: AppTypography.bodyMedium
                                    font.weight: navItem.selected ? Font.DemiBold : Font.Normal
                                    color: navItem.selected ? AppTheme.colors.text : AppTheme.colors.textSecondary
                                    elide: Text.ElideRight
                                }
                                AppText {
                                    visible: !shell.compact && screenState.query !== ""
                                    text: navItem.modelData.count
                                    textStyle: AppTypography.labelSmall
                                    color: AppTheme.colors.textSecondary
                                }
                            }
                            MouseArea {
                                id: navMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: screenState.selectedSection = navItem.modelData.key
                            }
                            AppToolTip {
                                text: navItem.modelData.title
                                visible: shell.compact && navMouse.containsMouse
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: AppTheme.colors.border
                }

                // Footer
                QuietAction {
                    objectName: "logOutButton"
                    visible: !shell.compact
                    text: "Log out"
                    textStyle: AppTypography.bodySmall
                    color: AppTheme.colors.danger
                    onClicked: shell.askLogout()
                }
                AppText {
                    visible: !shell.compact
                    text: "Ostrel " + SettingsModule.version
                    textStyle: AppTypography.labelSmall
                    color: AppTheme.colors.textMuted
                }
                Rectangle {
                    visible: shell.compact
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 32
                    implicitHeight: 32
                    radius: 6
                    color: logoutMouse.containsMouse || activeFocus ? AppTheme.colors.hover : "transparent"
                    activeFocusOnTab: shell.compact
                    Accessible.role: Accessible.Button
                    Accessible.name: "Log out"
                    Accessible.onPressAction: shell.askLogout()
                    Keys.onReturnPressed: shell.askLogout()
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "logout"
                        size: 18
                        color: AppTheme.colors.danger
                    }
                    MouseArea {
                        id: logoutMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: shell.askLogout()
                    }
                    AppToolTip {
                        text: "Log out"
                        visible: logoutMouse.containsMouse
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: AppTheme.colors.border
        }

        // Content column
        Flickable {
            id: contentScroll
            objectName: "settingsContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: content.implicitHeight + 64
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: AppScrollBar {}

            ColumnLayout {
                id: content
                x: 32
                y: 32
                width: Math.min(700, contentScroll.width - 64)
                spacing: 24
                visible: screenState.shownSection !== ""

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    AppText {
                        text: screenState.shownTitle
                        textStyle: AppTypography.headlineSmall
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: screenState.shownSubtitle
                        textStyle: AppTypography.bodyMedium
                        color: AppTheme.colors.textSecondary
                        wrapMode: Text.Wrap
                    }
                }

                // Each section has at most one panel; both are shown only while there is no query.
                MutedServersPanel {
                    id: mutedPanel
                    Layout.fillWidth: true
                    visible: shell.panels.indexOf("mutedServers") >= 0 && mutedPanel.hasServers
                }
                BlockedUsersPanel {
                    Layout.fillWidth: true
                    visible: shell.panels.indexOf("blockedUsers") >= 0
                }
                // Made only while shown: it reads the devices afresh and holds the microphone test.
                Loader {
                    id: voiceDevices
                    Layout.fillWidth: true
                    active: shell.panels.indexOf("voiceDevices") >= 0
                    visible: active
                    sourceComponent: VoiceDevicesPanel {}
                }

                Repeater {
                    model: screenState.groups
                    delegate: SettingsGroupBox {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        groupDef: modelData
                        groupIndex: index
                        screen: screenState
                        onActionRequested: (action) => shell.runAction(action)
                    }
                }
            }

            Column {
                x: (contentScroll.width - width) / 2
                y: contentScroll.height / 3
                spacing: 12
                visible: screenState.shownSection === ""
                MaterialIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "search_off"
                    size: 40
                    color: AppTheme.colors.textMuted
                }
                AppText {
                    objectName: "settingsNoMatch"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Nothing matches \"" + screenState.query + "\""
                    textStyle: AppTypography.bodyMedium
                    color: AppTheme.colors.textSecondary
                }
            }
        }
    }

    EditProfileScreen {
        id: profileEditor
        onClosed: shell.forceActiveFocus()
    }
    GitHubConnectScreen {
        id: githubDialog
    }
    ChangePasswordDialog {
        id: passwordDialog
        objectName: "passwordDialog"
        onClosed: shell.forceActiveFocus()
    }
    ChangeEmailDialog {
        id: emailDialog
        onClosed: shell.forceActiveFocus()
    }
}

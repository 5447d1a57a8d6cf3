import QtQuick
import QtTest
import Ostrel

// The settings page as a user drives it: search with the keyboard, Esc, controls that store their
// preference, the modified mark with "Reset" and "Restore defaults", the narrow layout.
Item {
    id: root
    width: 1100
    height: 800

    Component {
        id: shellComponent
        SettingsShell {
            anchors.fill: parent
        }
    }
    WindowOverlay {
        id: host
        anchors.fill: parent
        z: 1
    }
    PrefValue { id: clock; key: "appearance.clock_24h" }
    PrefValue { id: grouping; key: "appearance.grouping_window_minutes" }
    PrefValue { id: enterSends; key: "messages.enter_sends" }

    SignalSpy {
        id: closing
        signalName: "closing"
    }

    TestCase {
        name: "StoredSettings"

        // Rows look their settings up by key; the settings stay the module's however often the
        // page asks and whenever the script engine collects garbage.
        function test_settingsLookedUpByKeySurviveGarbageCollection() {
            for (let i = 0; i < 5; ++i)
                verify(SettingsModule.stored("noise_suppression") !== null)
            gc()
            wait(20)
            gc()
            wait(20)
            compare(typeof SettingsModule.noiseSuppression.value, "boolean")
            compare(SettingsModule.stored("noise_suppression"), SettingsModule.noiseSuppression)
        }
    }

    TestCase {
        name: "SettingsShell"
        when: windowShown

        function init() {
            PrefsController.resetAll()
            root.width = 1100
        }

        function open() {
            const shell = createTemporaryObject(shellComponent, root)
            verify(shell)
            waitForRendering(shell)
            return shell
        }

        function searchInput(shell) {
            return findChild(shell, "settingsSearch").input
        }

        function test_searchHasFocusFiltersAndEscape() {
            const shell = open()
            closing.target = shell
            tryVerify(() => searchInput(shell).activeFocus)
            keyClick(Qt.Key_T)
            keyClick(Qt.Key_R)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Y)
            compare(shell.screen.query, "tray")
            compare(shell.screen.navItems.length, 1)
            compare(shell.screen.navItems[0].key, "appWindow")
            compare(shell.screen.navItems[0].count, 1)
            verify(findChild(shell, "row:app.close_to_tray"))
            compare(findChild(shell, "row:app.start_maximized"), null)

            // First Esc clears the search, the second closes the page.
            keyClick(Qt.Key_Escape)
            compare(shell.screen.query, "")
            compare(searchInput(shell).text, "")
            compare(closing.count, 0)
            keyClick(Qt.Key_Escape)
            compare(closing.count, 1)
        }

        function test_noMatchLine() {
            const shell = open()
            tryVerify(() => searchInput(shell).activeFocus)
            keyClick(Qt.Key_Q)
            keyClick(Qt.Key_Q)
            keyClick(Qt.Key_Q)
            compare(shell.screen.navItems.length, 0)
            const line = findChild(shell, "settingsNoMatch")
            verify(line.visible)
            compare(line.text, "Nothing matches \"qqq\"")
        }

        function test_controlsStoreTheirPreference() {
            const shell = open()
            shell.screen.selectedSection = "appearance"
            waitForRendering(shell)
            const stepperRow = findChild(shell, "row:appearance.grouping_window")
            const increase = findChild(stepperRow, "increase")
            mouseClick(increase)
            compare(grouping.value, 3)
            // Stored as an integer: a double would not read back under the integer preference.
            verify(grouping.modified)

            shell.screen.selectedSection = "textImages"

            waitForRendering(shell)
            const toggleRow = findChild(shell, "row:text.enter_sends")
            mouseClick(findChild(toggleRow, "track"))
            compare(enterSends.value, false)
        }

        function test_modifiedMarkResetAndRestoreDefaults() {
            const shell = open()
            shell.screen.selectedSection = "appearance"
            waitForRendering(shell)
            const row = findChild(shell, "row:appearance.clock")
            verify(!findChild(row, "modifiedBar").visible)
            mouseClick(findChild(row, "segment0")) // "1:30 pm"
            compare(clock.value, false)
            verify(findChild(row, "modifiedBar").visible)

            const reset = findChild(row, "resetPref")
            mouseMove(row, 20, row.height / 2)
            tryVerify(() => reset.visible)
            const group = findChild(shell, "group:Messages")
            const restore = findChild(group, "restoreDefaults")
            verify(restore.visible)

            mouseClick(findChild(findChild(shell, "row:appearance.grouping_window"), "increase"))
            compare(grouping.value, 3)
            mouseClick(restore)
            compare(clock.value, true)
            compare(grouping.value, 2)
            verify(!clock.modified && !grouping.modified)
            verify(!findChild(row, "modifiedBar").visible)
            verify(!restore.visible)

            // Far enough from the last click not to make a double click of the two.
            const segment = findChild(row, "segment0")
            mouseClick(segment, segment.width / 2, segment.height / 2, Qt.LeftButton, Qt.NoModifier, 600)
            verify(clock.modified)
            mouseMove(row, 20, row.height / 2)
            tryVerify(() => reset.visible)
            mouseClick(reset)
            verify(!clock.modified)
        }

        function test_keyboardReachesRowsAndDialogsGiveFocusBack() {
            const shell = open()
            closing.target = shell
            closing.clear()
            tryVerify(() => searchInput(shell).activeFocus)
            keyClick(Qt.Key_Tab)
            const nav = findChild(shell, "settingsNav")
            verify(nav.activeFocus)
            keyClick(Qt.Key_Down)
            compare(shell.screen.selectedSection, "privacy")
            keyClick(Qt.Key_Up)
            compare(shell.screen.selectedSection, "account")

            // The password row is an action: Enter opens its dialog with the first field focused.
            const row = findChild(shell, "row:account.password")
            row.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(shell, "passwordDialog").opened)
            tryVerify(() => findChild(shell, "passwordDialog").currentField.input.activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !findChild(shell, "passwordDialog").visible)
            tryVerify(() => shell.activeFocus)
            // The page is still open: that Esc belonged to the dialog.
            compare(closing.count, 0)
        }

        function test_resetAllAsksThenResetsOnlyTheRegistry() {
            const shell = open()
            PrefsController.setPref("appearance.clock_24h", false)
            PrefsController.setPref("messages.enter_sends", false)
            AppContainer.closeToTray.set(false)
            shell.screen.selectedSection = "advanced"
            waitForRendering(shell)
            const row = findChild(shell, "row:advanced.reset_all")

            // Cancel leaves everything as it was.
            mouseClick(row)
            tryVerify(() => host.dialogs.length === 1)
            compare(host.dialogs[0].title, "Reset all settings?")
            tryVerify(() => host.dialogs[0].opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => host.dialogs.length === 0)
            // The question gave the keyboard back to the page.
            tryVerify(() => shell.activeFocus)
            verify(clock.modified && enterSends.modified)

            mouseClick(row, row.width / 2, row.height / 2, Qt.LeftButton, Qt.NoModifier, 600)
            tryVerify(() => host.dialogs.length === 1)
            tryVerify(() => host.dialogs[0].opened)
            mouseClick(findChild(host.dialogs[0].parent, "confirmAction"))
            tryVerify(() => !clock.modified && !enterSends.modified)
            // A dedicated preference is not part of "Reset all settings".
            compare(AppContainer.closeToTray.value, false)
            AppContainer.closeToTray.set(true)
        }

        function test_narrowWindowIsCompact() {
            root.width = 700
            const shell = open()
            verify(shell.compact)
            verify(!findChild(shell, "settingsSearch").visible)
            tryVerify(() => findChild(shell, "settingsNav").activeFocus)
        }
    }
}

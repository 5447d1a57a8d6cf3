pragma ComponentBehavior: Bound
import QtQuick
import Ostrel

// The keyboard shortcut layer around every page: the window-wide chords, each carried out by the
// application's intents (the page sits inside). It also shows what those intents open: the command
// palette (one at a time) and the shortcut sheet.
FocusScope {
    id: shortcutLayer
    default property alias content: container.data
    // Whether the chords work (only for a signed-in user).
    property bool active: true
    // Whether the open page is a channel or a conversation: only there does Ctrl+F mean
    // "search this channel" (elsewhere a page may use it for its own search).
    property bool channelOpen: false
    // Carries out the intents: the application's module, or a stand-in with `shortcuts` and
    // `perform(kind, value)`.
    property var actions: CommandPaletteModule
    // Intent numbers as in the module's table.
    readonly property int searchChannelIntent: 4

    Item {
        id: container
        anchors.fill: parent
    }

    Repeater {
        model: shortcutLayer.actions ? shortcutLayer.actions.shortcuts : []
        delegate: Item {
            id: binding
            required property var modelData
            Shortcut {
                sequence: binding.modelData.sequence
                context: Qt.WindowShortcut
                autoRepeat: true
                enabled: shortcutLayer.active && (binding.modelData.kind !== shortcutLayer.searchChannelIntent || shortcutLayer.channelOpen)
                onActivated: shortcutLayer.actions.perform(binding.modelData.kind, binding.modelData.value)
            }
        }
    }

    Connections {
        target: shortcutLayer.actions
        ignoreUnknownSignals: true
        function onPaletteRequested() { shortcutLayer.showCommandPalette() }
        function onShortcutSheetRequested() { shortcutLayer.showShortcutSheet() }
    }

    // Opens the palette unless one is open already; the module's flag is cleared when it closes,
    // also when it could not be shown.
    function showCommandPalette() {
        const module = CommandPaletteModule
        if (!module.claimPalette())
            return null
        const popup = paletteComponent.createObject(shortcutLayer)
        if (!popup) {
            module.releasePalette()
            return null
        }
        popup.open()
        return popup
    }
    // One sheet at a time as well: pressed again, the open one stays.
    property var _sheet: null
    function showShortcutSheet() {
        if (shortcutLayer._sheet)
            return shortcutLayer._sheet
        const popup = sheetComponent.createObject(shortcutLayer, { reference: CommandPaletteModule.reference })
        if (!popup)
            return null
        shortcutLayer._sheet = popup
        popup.open()
        return popup
    }

    Component {
        id: paletteComponent
        CommandPalette {
            onClosed: {
                CommandPaletteModule.releasePalette()
                destroy()
            }
        }
    }
    Component {
        id: sheetComponent
        ShortcutSheet {
            onClosed: {
                shortcutLayer._sheet = null
                destroy()
            }
        }
    }
}

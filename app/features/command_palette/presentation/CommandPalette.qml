pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Ostrel

// The keyboard-first search-or-jump dialog: a field, the matching channels, people, servers and
// commands grouped under headings, and a footer with the keys to use. Up and Down move the
// selection (wrapping), Enter opens the selected entry, Escape closes; typing always goes to the
// field. Every opening starts empty.
T.Popup {
    id: finder
    objectName: "commandPalette"
    // Results and running them: the application's module, or a stand-in with `results`,
    // `search(query)` and `runResult(index)`.
    property var source: CommandPaletteModule
    property int selection: 0
    readonly property var results: source ? source.results : []
    readonly property int count: results.length
    readonly property string query: field.text

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(560, parent ? parent.width - 32 : 560)
    height: Math.min(frame.implicitHeight, parent ? parent.height - 32 : frame.implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    // Above the centre: 0.55 of the way from the centre towards the top edge.
    y: parent ? (parent.height - height) / 2 * (1 - 0.55) : 0

    T.Overlay.modal: Rectangle { color: AppTheme.colors.scrim }
    background: Rectangle {
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 12
    }

    onQueryChanged: {
        finder.selection = 0
        if (finder.source)
            finder.source.search(finder.query)
    }
    onAboutToShow: {
        finder._returnFocus = frame.Window.activeFocusItem
        if (finder.source)
            finder.source.search("")
    }
    onOpened: field.forceActiveFocus()
    onClosed: {
        const back = finder._returnFocus
        finder._returnFocus = null
        if (back && back.visible && back.enabled)
            back.forceActiveFocus(Qt.PopupFocusReason)
    }
    property Item _returnFocus: null

    function move(delta: int) {
        if (finder.count === 0)
            return
        finder.selection = ((finder.selection + delta) % finder.count + finder.count) % finder.count
        list.positionViewAtIndex(finder.selection, ListView.Contain)
    }
    function runSelected() {
        if (finder.count === 0)
            return
        const index = Math.max(0, Math.min(finder.selection, finder.count - 1))
        finder.close()
        finder.source.runResult(index)
    }

    FocusScope {
        id: frame
        width: finder.width
        height: finder.height
        focus: true
        implicitHeight: column.implicitHeight
        Accessible.role: Accessible.Dialog
        Accessible.name: "Command palette"

        Column {
            id: column
            width: parent.width

            Item {
                width: parent.width
                height: 48
                MaterialIcon {
                    id: searchIcon
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    name: "search"
                    size: 18
                    color: AppTheme.colors.textMuted
                }
                TextInput {
                    id: field
                    objectName: "paletteField"
                    anchors { left: searchIcon.right; leftMargin: 10; right: escCap.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    focus: true
                    clip: true
                    color: AppTheme.colors.text
                    selectionColor: AppTheme.colors.accentSoft
                    selectedTextColor: AppTheme.colors.text
                    font: AppTypography.bodyLarge.font
                    selectByMouse: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Search or jump to"
                    Accessible.description: finder.count > 0
                                            ? finder.results[Math.min(finder.selection, finder.count - 1)].label
                                            : ""
                    Keys.onUpPressed: finder.move(-1)
                    Keys.onDownPressed: finder.move(1)
                    Keys.onReturnPressed: finder.runSelected()
                    Keys.onEnterPressed: finder.runSelected()

                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: field.text.length === 0
                        text: "Search or jump to"
                        color: AppTheme.colors.textMuted
                        font: field.font
                        Accessible.ignored: true
                    }
                }
                KeyCap {
                    id: escCap
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    text: "esc"
                }
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.colors.border }

            AppText {
                objectName: "paletteNoMatches"
                visible: finder.count === 0
                width: parent.width
                leftPadding: 16
                rightPadding: 16
                topPadding: 14
                bottomPadding: 14
                text: "No matches for \"" + finder.query + "\""
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textMuted
                elide: Text.ElideRight
            }
            ListView {
                id: list
                objectName: "paletteResults"
                visible: finder.count > 0
                width: parent.width
                height: Math.min(contentHeight, 380)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: finder.results
                currentIndex: finder.selection
                topMargin: 6
                bottomMargin: 6
                Accessible.role: Accessible.List
                Accessible.name: "Results"
                T.ScrollBar.vertical: AppScrollBar {}

                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === finder.selection
                    width: ListView.view.width

                    AppText {
                        visible: entry.modelData.heading !== ""
                        leftPadding: 16
                        topPadding: entry.index === 0 ? 4 : 10
                        bottomPadding: 4
                        text: entry.modelData.heading
                        textStyle: AppTypography.labelSmall
                        color: AppTheme.colors.textMuted
                        font.letterSpacing: 0.6
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Rectangle {
                        objectName: "paletteRow"
                        x: 6
                        width: parent.width - 12
                        height: 34
                        radius: 6
                        color: entry.selected ? AppTheme.colors.selected : (rowMouse.containsMouse ? AppTheme.colors.hover : "transparent")
                        Accessible.role: Accessible.ListItem
                        Accessible.name: entry.modelData.hint !== "" ? entry.modelData.label + ", " + entry.modelData.hint
                                                                     : entry.modelData.label
                        Accessible.selected: entry.selected
                        Accessible.onPressAction: {
                            finder.selection = entry.index
                            finder.runSelected()
                        }

                        MaterialIcon {
                            id: rowIcon
                            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                            name: entry.modelData.icon
                            size: 16
                            color: entry.selected ? AppTheme.colors.text : AppTheme.colors.textSecondary
                        }
                        AppText {
                            anchors { left: rowIcon.right; leftMargin: 10; right: hintCap.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                            text: entry.modelData.label
                            textStyle: AppTypography.bodyMedium
                            elide: Text.ElideRight
                            lineHeight: 1
                            Accessible.ignored: true
                        }
                        KeyHint {
                            id: hintCap
                            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                            visible: entry.modelData.hint !== ""
                            width: visible ? implicitWidth : 0
                            keys: entry.modelData.hint
                            Accessible.ignored: true
                        }
                        MouseArea {
                            id: rowMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: {
                                finder.selection = entry.index
                                finder.runSelected()
                            }
                        }
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: AppTheme.colors.border }
            Item {
                width: parent.width
                height: 36
                Row {
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    spacing: 6
                    KeyCap { text: "↑" }
                    KeyCap { text: "↓" }
                    FooterWord { text: "navigate" }
                    Item { width: 8; height: 1 }
                    KeyCap { text: "↵" }
                    FooterWord { text: "open" }
                }
                FooterWord {
                    objectName: "paletteCount"
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    text: String(finder.count)
                }
            }
        }
    }

    component FooterWord: AppText {
        textStyle: AppTypography.labelSmall
        color: AppTheme.colors.textMuted
        lineHeight: 1
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import Ostrel

// The emoji grid: category tabs (recently used first), a search field, eight columns of 28-point
// emoji and the skin tone choice. Picking one raises `picked`; the caller closes the dialog.
Rectangle {
    id: picker
    signal picked(string emoji)
    // The tab shown ("Recent" when the picker opens).
    property alias category: catalog.category

    implicitWidth: 350
    implicitHeight: 400
    color: AppTheme.colors.surfaceRaised
    radius: 8
    border.color: AppTheme.colors.border

    readonly property int columns: 8

    // Each opening starts on the recently used emoji with an empty search, typing into the search.
    function reset() {
        searchField.text = ""
        catalog.category = "Recent"
        searchField.forceActiveFocus()
    }
    readonly property var tones: ["✋", "✋🏻", "✋🏼", "✋🏽", "✋🏾", "✋🏿"]

    function enterGrid() {
        if (grid.count === 0)
            return
        if (grid.currentIndex < 0)
            grid.currentIndex = 0
        grid.forceActiveFocus(Qt.TabFocusReason)
    }
    function emojiAt(index: int): string {
        const rows = catalog.emojis
        return index >= 0 && index < rows.length ? rows[index].emoji : ""
    }

    EmojiPickerModel {
        id: catalog
        onChosen: emoji => picker.picked(emoji)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 32
                radius: 6
                color: AppTheme.colors.surface
                border.color: searchField.activeFocus ? AppTheme.colors.accent : AppTheme.colors.border
                MaterialIcon {
                    id: searchIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 16
                    color: AppTheme.colors.textMuted
                }
                TextInput {
                    id: searchField
                    objectName: "emojiSearch"
                    focus: true
                    anchors.left: searchIcon.right
                    anchors.leftMargin: 6
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    color: AppTheme.colors.text
                    font: AppTypography.bodyMedium.font
                    clip: true
                    onTextChanged: catalog.query = text
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Search"
                    // The results are one arrow away; Enter takes the best match at once.
                    Keys.onDownPressed: picker.enterGrid()
                    Keys.onReturnPressed: if (grid.count > 0) catalog.choose(picker.emojiAt(0))
                    Keys.onEnterPressed: if (grid.count > 0) catalog.choose(picker.emojiAt(0))
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchField.text.length === 0
                        text: "Search"
                        textStyle: AppTypography.bodyMedium
                        color: AppTheme.colors.textMuted
                        lineHeight: 1
                    }
                }
            }
            // Skin tone: cycles through the six forms.
            Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: 6
                color: toneArea.containsMouse ? AppTheme.colors.hover : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: picker.tones[catalog.skinTone]
                    font.family: AppTypography.emojiFamily
                    font.pixelSize: 18
                }
                MouseArea {
                    id: toneArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: catalog.skinTone = (catalog.skinTone + 1) % 6
                }
                AppToolTip { text: "Skin tone"; visible: toneArea.containsMouse }
            }
        }

        Row {
            Layout.fillWidth: true
            spacing: 2
            visible: catalog.query.length === 0
            Repeater {
                model: catalog.categoryRows
                delegate: Rectangle {
                    id: tab
                    required property var modelData
                    readonly property bool current: modelData.current
                    width: 32
                    height: 30
                    radius: 6
                    color: current ? AppTheme.colors.selected : (tabArea.containsMouse ? AppTheme.colors.hover : "transparent")
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: tab.modelData.icon
                        size: 18
                        color: tab.current ? AppTheme.colors.accent : AppTheme.colors.textSecondary
                    }
                    MouseArea {
                        id: tabArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: tab.modelData.picker.category = tab.modelData.name
                    }
                    AppToolTip { text: tab.modelData.name; visible: tabArea.containsMouse }
                }
            }
        }

        AppText {
            Layout.fillWidth: true
            text: catalog.query.length > 0 ? "Search results" : catalog.category
            textStyle: AppTypography.labelLarge
            color: AppTheme.colors.textSecondary
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            GridView {
                id: grid
                objectName: "emojiGrid"
                anchors.fill: parent
                clip: true
                cellWidth: Math.floor(width / picker.columns)
                cellHeight: cellWidth
                model: catalog.emojis
                boundsBehavior: Flickable.StopAtBounds
                Basic.ScrollBar.vertical: AppScrollBar {}
                // Arrows move the current cell (the view's own key navigation), Enter or Space
                // picks it, Up from the first row goes back to the search.
                activeFocusOnTab: count > 0
                keyNavigationEnabled: true
                currentIndex: -1
                highlightFollowsCurrentItem: false
                onCountChanged: if (currentIndex >= count) currentIndex = count - 1
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                Keys.onUpPressed: event => {
                    if (currentIndex < picker.columns) {
                        searchField.forceActiveFocus(Qt.BacktabFocusReason)
                        return
                    }
                    moveCurrentIndexUp()
                }
                Keys.onReturnPressed: catalog.choose(picker.emojiAt(currentIndex))
                Keys.onEnterPressed: catalog.choose(picker.emojiAt(currentIndex))
                Keys.onSpacePressed: catalog.choose(picker.emojiAt(currentIndex))
                Accessible.role: Accessible.List
                Accessible.name: catalog.query.length > 0 ? "Search results" : catalog.category
                delegate: Rectangle {
                    id: cell
                    required property var modelData
                    required property int index
                    readonly property bool isCurrent: GridView.isCurrentItem && GridView.view.activeFocus
                    width: Math.floor(GridView.view.width / 8)
                    height: Math.floor(GridView.view.width / 8)
                    radius: 6
                    color: isCurrent ? AppTheme.colors.selected : cellArea.containsMouse ? AppTheme.colors.hover : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: cell.modelData.name || cell.modelData.emoji
                    Accessible.selected: isCurrent
                    Accessible.focused: isCurrent
                    FocusHalo { shown: cell.isCurrent }
                    Text {
                        anchors.centerIn: parent
                        text: AppTypography.emojiGlyphs(cell.modelData.emoji)
                        font.family: AppTypography.emojiFamily
                        font.pixelSize: 28
                    }
                    MouseArea {
                        id: cellArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: cell.modelData.picker.choose(cell.modelData.emoji)
                    }
                }
            }

            AppText {
                anchors.centerIn: parent
                visible: grid.count === 0
                text: catalog.query.length > 0 ? "No emoji found" : "No Recents"
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textMuted
            }
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// A select box: a trigger showing the chosen option's label (or the placeholder) that opens a menu of
// the options below it. It holds no value of its own: choosing an option asks for it through
// changeRequested. `options` is a list of SelectOption objects: { value, label }.
T.AbstractButton {
    id: select
    property var options: []
    property var value
    property string placeholder
    signal changeRequested(var value)

    readonly property selectFace face: DesktopSelectRules.face(options, value, placeholder)
    readonly property bool menuOpen: menu.visible
    // One entry per option for the menu, carrying what its item draws and does.
    readonly property var entries: {
        const list = []
        const all = options || []
        for (let i = 0; i < all.length; ++i) {
            const option = all[i]
            list.push({ label: String(option.label), current: i === face.index,
                        choose: () => select.changeRequested(option.value) })
        }
        return list
    }

    enabled: face.enabled
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    implicitHeight: 28
    leftPadding: 8
    rightPadding: 8
    implicitWidth: leftPadding + shown.implicitWidth + 4 + 16 + rightPadding

    Accessible.role: Accessible.ComboBox
    Accessible.name: face.text
    Accessible.onPressAction: select._toggleMenu()

    onClicked: select._toggleMenu()

    function _toggleMenu() {
        if (menu.visible)
            menu.close()
        else if (select.enabled)
            menu.open()
    }

    FontMetrics {
        id: itemFont
        font: AppTypography.bodySmall.font
    }

    // Drawn straight in the control: a background or contentItem may not hold ids.
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 5
            color: select.hovered && select.enabled ? AppTheme.colors.hover : "transparent"
            Behavior on color {
                enabled: Motion.duration > 0
                ColorAnimation { duration: Motion.duration; easing.type: Motion.easing }
            }
        }
    }

    AppText {
        id: shown
        objectName: "shownText"
        anchors { left: parent.left; leftMargin: select.leftPadding; right: chevron.left; rightMargin: 4
                  verticalCenter: parent.verticalCenter }
        text: select.face.text
        textStyle: AppTypography.bodySmall
        lineHeight: 1 // one line, centred on its box
        color: select.face.muted ? AppTheme.colors.textMuted : AppTheme.colors.text
        elide: Text.ElideRight
    }
    MaterialIcon {
        id: chevron
        anchors { right: parent.right; rightMargin: select.rightPadding; verticalCenter: parent.verticalCenter }
        name: "expand_more"
        size: 16
        color: select.enabled ? AppTheme.colors.textSecondary : AppTheme.colors.textMuted
    }

    T.Menu {
        id: menu
        objectName: "selectMenu"
        y: select.height
        x: 0
        // Below the trigger, or above it where the window ends; never past the window's edges.
        margins: 8

        // A press on the trigger itself must not close the menu first, or its click would open it
        // again instead of closing it.
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        topPadding: 4
        bottomPadding: 4
        implicitWidth: {
            let widest = 0
            for (const entry of select.entries)
                widest = Math.max(widest, itemFont.advanceWidth(entry.label))
            // Item padding, check mark and gap around the widest label.
            return Math.max(select.width, 10 + 14 + 8 + Math.ceil(widest) + 12)
        }
        implicitHeight: (contentItem ? contentItem.implicitHeight : 0) + topPadding + bottomPadding
        // The open menu starts on the chosen option, so that the arrow keys move on from it.
        onAboutToShow: {
            menu.currentIndex = select.face.index
            const window = select.Window.window
            const below = select.mapToItem(null, 0, select.height).y + implicitHeight + margins
            y = window && below > window.height ? -implicitHeight : select.height
        }

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.duration; easing.type: Motion.easing }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.duration; easing.type: Motion.easing }
        }

        background: Rectangle {
            color: AppTheme.colors.surfaceRaised
            border.color: AppTheme.colors.border
            radius: 8
        }
        contentItem: ListView {
            implicitHeight: contentHeight
            model: menu.contentModel
            interactive: false
            clip: true
            currentIndex: menu.currentIndex
        }

        Instantiator {
            model: select.entries
            delegate: SelectItem {}
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }

    component SelectItem: T.MenuItem {
        id: item
        required property var modelData

        implicitHeight: 28
        leftPadding: 10
        rightPadding: 12
        text: modelData.label
        hoverEnabled: true

        Accessible.role: Accessible.MenuItem
        Accessible.name: modelData.label
        Accessible.checked: modelData.current

        onTriggered: item.modelData.choose()

        background: Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            radius: 4
            color: item.highlighted || item.hovered ? AppTheme.colors.hover : "transparent"
        }

        Row {
            x: item.leftPadding
            height: item.height
            spacing: 8
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 14
                color: AppTheme.colors.accent
                opacity: item.modelData.current ? 1 : 0
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: item.modelData.label
                textStyle: AppTypography.bodySmall
                lineHeight: 1 // one line, centred on its box
                color: item.modelData.current ? AppTheme.colors.text : AppTheme.colors.textSecondary
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// The application's modal dialog: a header with an optional icon, the title and a close button; the
// body; and, when there are actions or a footer text, a footer row with the text at the left and the
// actions at the right. Enter anywhere in the dialog runs `submitAction` when one is given.
//
//   AppDialog {
//       title: "Create channel"
//       AppText { Layout.fillWidth: true; text: "…" }        // body, laid out in a column
//       actions: [ AppDialogAction { label: "Cancel"; onClicked: dialog.close() }, … ]
//   }
T.Popup {
    id: dialog
    property string title
    property string iconName
    default property alias body: bodyColumn.data
    property alias actions: actionRow.data
    property string footerText
    property real maxWidth: 480
    property bool scrollable: false
    // A function run on Enter, or null.
    property var submitAction: null

    readonly property bool hasFooter: actionRow.children.length > 0 || footerText.length > 0

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 0
    width: Math.min(maxWidth, parent ? parent.width - 32 : maxWidth)
    height: Math.min(implicitHeight, parent ? parent.height * 0.85 : implicitHeight)
    implicitHeight: frame.implicitHeight

    T.Overlay.modal: Rectangle { color: AppTheme.colors.scrim }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.duration; easing.type: Motion.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.duration; easing.type: Motion.easing }
    }

    background: Rectangle {
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 12
    }

    // Laid straight into the dialog rather than as its contentItem, which may not hold ids.
    FocusScope {
        id: frame
        width: dialog.width
        height: dialog.height
        focus: true
        implicitHeight: layout.implicitHeight
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        Keys.onReturnPressed: (event) => dialog._submit(event)
        Keys.onEnterPressed: (event) => dialog._submit(event)

        ColumnLayout {
            id: layout
            anchors.fill: parent
            spacing: 0

            // Header
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                spacing: 8

                MaterialIcon {
                    visible: dialog.iconName.length > 0
                    name: dialog.iconName
                    size: 15
                    color: AppTheme.colors.textSecondary
                }
                AppText {
                    Layout.fillWidth: true
                    text: dialog.title
                    textStyle: AppTypography.titleMedium
                    lineHeight: 1 // one line, centred on its box
                    elide: Text.ElideRight
                }
                Rectangle {
                    id: closeButton
                    objectName: "closeButton"
                    implicitWidth: 24
                    implicitHeight: 24
                    radius: 4
                    color: closeMouse.containsMouse ? AppTheme.colors.hover : "transparent"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Close"
                    Accessible.onPressAction: dialog.close()

                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "close"
                        size: 16
                    }
                    MouseArea {
                        id: closeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: dialog.close()
                    }
                    AppToolTip {
                        text: "Close"
                        visible: closeMouse.containsMouse
                    }
                }
            }

            Divider {}

            // Body
            Flickable {
                id: scroller
                visible: dialog.scrollable
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: contentHeight
                contentHeight: dialog.scrollable ? bodyColumn.implicitHeight + 32 : 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: AppScrollBar {}
            }
            Item {
                id: staticBody
                visible: !dialog.scrollable
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: dialog.scrollable ? 0 : bodyColumn.implicitHeight + 32
                clip: true
            }
            ColumnLayout {
                id: bodyColumn
                parent: dialog.scrollable ? scroller.contentItem : staticBody
                x: 16
                y: 16
                width: (dialog.scrollable ? scroller.width : staticBody.width) - 32
                spacing: 12
            }

            // Footer
            Divider { visible: dialog.hasFooter }
            Rectangle {
                visible: dialog.hasFooter
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                // Rounded at the bottom only, to sit inside the dialog's frame.
                color: "transparent"
                clip: true

                Rectangle {
                    anchors { fill: parent; topMargin: -12; leftMargin: 1; rightMargin: 1; bottomMargin: 1 }
                    radius: 11
                    color: AppTheme.colors.surface
                }
                RowLayout {
                    anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                    spacing: 8

                    AppText {
                        Layout.fillWidth: true
                        text: dialog.footerText
                        textStyle: AppTypography.bodySmall
                        lineHeight: 1 // one line, centred on its box
                        elide: Text.ElideRight
                    }
                    Row {
                        id: actionRow
                        spacing: 8
                    }
                }
            }
        }
    }

    // Closing gives the keyboard back to what had it when the dialog opened, if that is still shown.
    property Item _returnFocus: null
    onAboutToShow: _returnFocus = frame.Window.activeFocusItem
    onClosed: {
        const back = dialog._returnFocus
        dialog._returnFocus = null
        if (back && back.visible && back.enabled)
            back.forceActiveFocus(Qt.PopupFocusReason)
    }

    function _submit(event) {
        if (typeof dialog.submitAction !== "function")
            return
        event.accepted = true
        dialog.submitAction()
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: AppTheme.colors.border
    }
}

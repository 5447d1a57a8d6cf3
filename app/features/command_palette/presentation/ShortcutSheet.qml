pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// Every shortcut of the application, group by group: the group's name as a heading, then one line
// per shortcut with its label at the left and its keys at the right.
AppDialog {
    id: sheet
    objectName: "shortcutSheet"
    // { group, label, keys } each, in order.
    property var reference: []

    title: "Keyboard shortcuts"
    iconName: "keyboard"
    maxWidth: 420
    scrollable: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    Repeater {
        model: sheet.reference
        delegate: ColumnLayout {
            id: line
            required property var modelData
            required property int index
            readonly property bool firstOfGroup: line.index === 0 || sheet.reference[line.index - 1].group !== line.modelData.group
            Layout.fillWidth: true
            spacing: 4

            AppText {
                visible: line.firstOfGroup
                Layout.topMargin: line.index === 0 ? 0 : 10
                text: line.modelData.group
                textStyle: AppTypography.labelMedium
                color: AppTheme.colors.textMuted
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            RowLayout {
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: line.modelData.label + ", " + line.modelData.keys
                AppText {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: line.modelData.label
                    textStyle: AppTypography.bodyMedium
                    lineHeight: 1
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                KeyHint {
                    Layout.alignment: Qt.AlignVCenter
                    keys: line.modelData.keys
                    Accessible.ignored: true
                }
            }
        }
    }
}

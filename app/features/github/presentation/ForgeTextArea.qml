import QtQuick
import QtQuick.Templates as T
import Ostrel

// A multi-line field in the theme's box: between `minLines` and `maxLines` lines high, then it
// scrolls. `maxLength` cuts longer text.
Rectangle {
    id: box
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property alias area: area
    property string label
    property int minLines: 2
    property int maxLines: 5
    property int maxLength: 0
    // Enter sends (Shift+Enter breaks the line) when set.
    property bool enterSends: false
    signal sendRequested()

    function focusInput() { area.forceActiveFocus() }

    readonly property real lineHeight: fontMetrics.height
    implicitHeight: Math.min(Math.max(area.contentHeight, minLines * lineHeight), maxLines * lineHeight) + 16
    radius: 6
    color: AppTheme.colors.surface
    border.width: area.activeFocus ? 2 : 1
    border.color: area.activeFocus ? AppTheme.colors.accent : AppTheme.colors.border
    opacity: enabled ? 1 : 0.6

    FontMetrics {
        id: fontMetrics
        font: AppTypography.bodyMedium.font
    }

    Flickable {
        id: flick
        anchors { fill: parent; margins: 8 }
        contentWidth: width
        contentHeight: area.contentHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        T.TextArea {
            id: area
            width: flick.width
            wrapMode: TextEdit.Wrap
            color: AppTheme.colors.text
            selectionColor: AppTheme.colors.accentSoft
            selectedTextColor: AppTheme.colors.text
            placeholderTextColor: AppTheme.colors.textMuted
            font: AppTypography.bodyMedium.font
            selectByMouse: true
            padding: 0
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: box.label.length > 0 ? box.label : area.placeholderText
            Accessible.multiLine: true
            onTextChanged: if (box.maxLength > 0 && area.text.length > box.maxLength) area.remove(box.maxLength, area.text.length)
            onCursorRectangleChanged: {
                if (area.cursorRectangle.y < flick.contentY)
                    flick.contentY = area.cursorRectangle.y
                else if (area.cursorRectangle.y + area.cursorRectangle.height > flick.contentY + flick.height)
                    flick.contentY = area.cursorRectangle.y + area.cursorRectangle.height - flick.height
            }
            Keys.onPressed: (event) => {
                if (box.enterSends && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        && !(event.modifiers & Qt.ShiftModifier)) {
                    event.accepted = true
                    box.sendRequested()
                }
            }

            Text {
                Accessible.ignored: true
                width: area.width
                visible: area.text.length === 0 && area.preeditText.length === 0
                text: area.placeholderText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: area.placeholderTextColor
                font: area.font
            }
        }
    }
}

import QtQuick
import Ostrel

// How to call a webhook from outside, as selectable monospace text.
Rectangle {
    id: snippet
    property string url: "<webhook-url>"

    function focusText() { code.forceActiveFocus(Qt.TabFocusReason) }

    implicitHeight: code.implicitHeight + 16
    radius: 6
    color: AppTheme.colors.bg
    border.color: AppTheme.colors.border

    TextEdit {
        id: code
        objectName: "usageSnippet"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        readOnly: true
        selectByMouse: true
        activeFocusOnTab: true
        wrapMode: TextEdit.WrapAnywhere
        text: ModerationModule.usageSnippet(snippet.url)
        font.family: "monospace"
        font.pixelSize: 12
        color: AppTheme.colors.text
        selectionColor: AppTheme.colors.accentSoft
        selectedTextColor: AppTheme.colors.text
        Accessible.role: Accessible.StaticText
        Accessible.name: "Usage example"
        Accessible.description: text
        FocusHalo { anchors.margins: -6; shown: code.activeFocus }
    }
}

import QtQuick
import Ostrel

// A code block on the high surface with rounded corners; its language at the top right.
Rectangle {
    id: code
    property var block
    implicitHeight: codeText.implicitHeight + 16
    radius: 6
    color: AppTheme.colors.surfaceHigh

    AppText {
        visible: text !== ""
        anchors { right: parent.right; top: parent.top; margins: 6 }
        text: code.block ? code.block.language : ""
        textStyle: AppTypography.labelSmall
        lineHeight: 1
    }
    TextEdit {
        id: codeText
        x: 10
        y: 8
        width: parent.width - 20
        readOnly: true
        selectByMouse: true
        activeFocusOnPress: false
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        text: code.block ? code.block.code : ""
        font.family: "monospace"
        font.pixelSize: 13
        color: AppTheme.colors.text
        selectionColor: AppTheme.colors.accentSoft
        selectedTextColor: AppTheme.colors.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}

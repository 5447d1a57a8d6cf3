import QtQuick
import Ostrel

// Selectable rich text built from escaped Markdown runs. Links open in the browser only when they
// are web addresses.
TextEdit {
    id: text
    property string html
    property textStyle textStyle: AppTypography.bodyMedium

    readOnly: true
    selectByMouse: true
    persistentSelection: false
    activeFocusOnPress: false
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    text: html
    font: textStyle.font
    color: textStyle.color
    selectionColor: AppTheme.colors.accentSoft
    selectedTextColor: AppTheme.colors.text
    onLinkActivated: link => MessageView.openLink(link)
    Accessible.role: Accessible.StaticText
    Accessible.name: getText(0, length)

    HoverHandler {
        cursorShape: text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}

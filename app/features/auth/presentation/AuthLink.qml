import QtQuick
import Ostrel

// A link inside the sign-in screens: accent text that underlines under the pointer, reachable
// with Tab and followed with Enter or Space.
AppText {
    id: link
    signal activated()

    textStyle: AppTypography.bodySmall
    color: AppTheme.colors.accent
    font.underline: area.containsMouse || activeFocus
    lineHeight: 1
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: link.activated()
    Keys.onReturnPressed: link.activated()
    Keys.onEnterPressed: link.activated()
    Keys.onSpacePressed: link.activated()

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -2
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }
}

import QtQuick
import Ostrel

// A small text link for secondary actions ("Reset", "Restore defaults"): quiet until hovered.
AppText {
    id: link
    signal clicked()

    textStyle: AppTypography.labelSmall
    font.weight: Font.DemiBold
    font.underline: mouse.containsMouse || activeFocus
    color: mouse.containsMouse || activeFocus ? AppTheme.colors.text : AppTheme.colors.textSecondary
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: link.clicked()
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()
    Keys.onSpacePressed: link.clicked()

    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -3
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}

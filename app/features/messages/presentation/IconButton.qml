import QtQuick
import QtQuick.Templates as T
import Ostrel

// A 24-pixel icon button with a tooltip, as the theme draws icon buttons.
T.AbstractButton {
    id: button
    property string iconName
    property string tip
    property bool highlighted: false
    implicitWidth: 24
    implicitHeight: 24
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    // Qt keeps hidden items in the accessibility tree; a screen reader must not find them.
    Accessible.ignored: !visible
    Accessible.name: tip
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: MaterialIcon {
        name: button.iconName
        size: 16
        color: button.highlighted ? AppTheme.colors.accent : AppTheme.colors.textSecondary
    }
    background: Rectangle {
        radius: 4
        color: button.hovered || button.visualFocus ? AppTheme.colors.hover : "transparent"
        FocusHalo { radius: 6; shown: button.visualFocus }
    }
    AppToolTip {
        visible: button.hovered && button.tip !== ""
        text: button.tip
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// A scrollbar in the theme's style: no track, a thumb that thickens and brightens under the pointer.
T.ScrollBar {
    id: bar
    padding: 2
    minimumSize: 0.1
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    visible: size < 1.0 && policy !== T.ScrollBar.AlwaysOff

    contentItem: Rectangle {
        readonly property real thickness: bar.hovered || bar.pressed ? 8 : 6
        implicitWidth: bar.orientation === Qt.Vertical ? thickness : 48
        implicitHeight: bar.orientation === Qt.Vertical ? 48 : thickness
        radius: 4
        color: bar.hovered || bar.pressed ? AppTheme.colors.textMuted : AppTheme.colors.border
    }
}

import QtQuick
import Ostrel

// The keyboard focus halo: a 2-pixel ring in the focus colour just outside its parent, shown while
// the control has the keyboard's focus (`visualFocus`, not a click).
Rectangle {
    property bool shown: false
    objectName: "focusHalo"
    anchors.fill: parent
    anchors.margins: -2
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: AppTheme.colors.focusRing
    visible: shown
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// A line of text that acts like a link or a small text button: keyboard reachable, with the halo.
T.Button {
    id: control
    property color color: AppTheme.colors.accent
    property real size: 11.5
    property string iconName

    implicitWidth: row.implicitWidth + 4
    implicitHeight: Math.max(row.implicitHeight, 20)
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.ignored: !visible

    background: Item {
        FocusHalo { shown: control.visualFocus; radius: 4 }
    }
    contentItem: Item {}

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        MaterialIcon {
            visible: control.iconName.length > 0
            name: control.iconName
            size: control.size + 2
            color: control.color
            anchors.verticalCenter: parent.verticalCenter
        }
        ForgeLabel {
            text: control.text
            size: control.size
            weight: Font.DemiBold
            color: control.color
            wrapMode: Text.NoWrap
            font.underline: control.hovered
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}

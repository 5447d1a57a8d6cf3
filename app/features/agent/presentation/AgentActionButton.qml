import QtQuick
import QtQuick.Templates as T
import Ostrel

// An outlined 28-high button in the given colour. While its own action runs it shows a spinner;
// while any action of its card runs it is disabled.
T.Button {
    id: control
    property color tint: AppTheme.colors.accent
    property bool busy: false
    property bool cardBusy: false

    enabled: !cardBusy
    implicitHeight: 28
    implicitWidth: Math.max(label.implicitWidth + 24, 56)
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.ignored: !visible

    contentItem: Item {}
    background: Rectangle {
        radius: 6
        color: control.hovered && control.enabled ? Qt.rgba(control.tint.r, control.tint.g, control.tint.b, 0.1) : "transparent"
        border.width: 1
        border.color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b, 0.6)
        opacity: control.enabled || control.busy ? 1 : 0.5
        FocusHalo { shown: control.visualFocus; radius: 8 }
    }
    ForgeLabel {
        id: label
        anchors.centerIn: parent
        visible: !control.busy
        text: control.text
        size: 12
        weight: Font.DemiBold
        color: control.tint
        wrapMode: Text.NoWrap
    }
    AppSpinner {
        anchors.centerIn: parent
        visible: control.busy
        size: 14
        color: control.tint
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// A round button of the voice controls: neutral, or tinted while its switch is on.
T.AbstractButton {
    id: button
    property string iconName
    property string tip
    // "neutral", "danger" or "accent"
    property string tone: "neutral"
    property int diameter: 48
    readonly property color base: tone === "danger" ? AppTheme.colors.danger
                                : tone === "accent" ? AppTheme.colors.accent
                                : AppTheme.colors.surfaceHigh

    implicitWidth: diameter
    implicitHeight: diameter
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Accessible.ignored: !visible
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.diameter * 0.45
            color: button.tone === "neutral" ? AppTheme.colors.text : "white"
        }
    }
    background: Rectangle {
        radius: width / 2
        // Hovering lightens 15 % toward white.
        color: button.hovered ? Qt.tint(button.base, Qt.rgba(1, 1, 1, 0.15)) : button.base
        FocusHalo { radius: width / 2; shown: button.visualFocus }
    }
    AppToolTip {
        visible: button.hovered && button.tip !== ""
        text: button.tip
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// The dimmer laid over a shared screen: a dark bar with a brightness icon that opens a slider from
// 50 % to 100 %. The value is the viewer's own (stored), never what is sent; whether the slider is
// open belongs to each control and starts closed.
Rectangle {
    id: control
    property bool expanded: false
    readonly property real brightness: VoiceModule.settings.screenShareBrightness

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 36
    radius: 8
    color: Qt.rgba(0, 0, 0, 0.6)

    Row {
        id: row
        anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        spacing: 6

        T.AbstractButton {
            id: toggle
            objectName: "brightnessToggle"
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            readonly property string tip: control.expanded ? "Hide brightness" : "Screen share brightness"
            Accessible.role: Accessible.Button
            Accessible.name: tip
            Accessible.ignored: !control.visible
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: control.expanded = !control.expanded
            contentItem: Item {
                MaterialIcon {
                    anchors.centerIn: parent
                    name: control.brightness >= 1.0 ? "brightness_high" : "brightness_medium"
                    size: 18
                    color: "white"
                }
            }
            background: Rectangle {
                radius: 6
                color: toggle.hovered || toggle.visualFocus ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
                FocusHalo { radius: 8; shown: toggle.visualFocus }
            }
            AppToolTip {
                visible: toggle.hovered
                text: toggle.tip
            }
        }

        T.Slider {
            id: slider
            objectName: "brightnessSlider"
            visible: control.expanded
            width: visible ? 120 : 0
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            from: 0.5
            to: 1.0
            stepSize: 0.05
            value: control.brightness
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            leftPadding: 6
            rightPadding: 6
            Accessible.role: Accessible.Slider
            Accessible.name: "Screen share brightness"
            Accessible.description: percent.text
            Accessible.ignored: !visible
            onMoved: {
                const wanted = slider.value
                slider.value = Qt.binding(() => control.brightness)
                VoiceModule.settings.setScreenShareBrightness(wanted)
            }
            background: Item {
                x: slider.leftPadding
                y: (slider.height - height) / 2
                width: slider.availableWidth
                height: 4
                Rectangle { anchors.fill: parent; radius: 2; color: Qt.rgba(1, 1, 1, 0.3) }
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: "white"
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * slider.availableWidth - width / 2
                y: (slider.height - height) / 2
                width: 12
                height: 12
                radius: 6
                color: "white"
                FocusHalo { radius: 8; shown: slider.visualFocus }
            }
        }

        AppText {
            id: percent
            objectName: "brightnessPercent"
            visible: control.expanded
            anchors.verticalCenter: parent.verticalCenter
            text: VoiceRules.brightnessText(control.brightness)
            textStyle: AppTypography.labelMedium
            lineHeight: 1
            color: "white"
            rightPadding: 6
            Accessible.ignored: true
        }
    }
}

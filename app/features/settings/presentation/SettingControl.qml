import QtQuick
import Ostrel

// The trailing control of a settings row, picked by the row's control kind. Like the shared
// controls it holds no value: a change is asked for through changeRequested. Every kind is laid
// in and only the row's is shown (bound components cannot go through a Loader on this Qt).
Item {
    id: control
    required property var def
    property var value
    signal changeRequested(var value)

    readonly property string kind: def.control
    readonly property Item shown: {
        switch (kind) {
        case "toggle": return toggle
        case "segmented": return segmented
        case "stepper": return stepper
        case "slider": return slider
        case "chip": return chip
        case "shareQuality": return quality
        case "updateCheck": return updateCheck
        }
        return null
    }

    implicitWidth: shown ? shown.implicitWidth : 0
    implicitHeight: shown ? shown.implicitHeight : 0

    DesktopToggle {
        id: toggle
        anchors.centerIn: parent
        visible: control.kind === "toggle"
        accessibleName: control.def.label
        value: !!control.value
        onChangeRequested: (v) => control.changeRequested(v)
    }
    SegmentedControl {
        id: segmented
        anchors.centerIn: parent
        visible: control.kind === "segmented"
        options: visible ? control.def.options : []
        value: control.value
        Accessible.name: control.def.label
        onChangeRequested: (v) => control.changeRequested(v)
    }
    NumberStepper {
        id: stepper
        anchors.centerIn: parent
        visible: control.kind === "stepper"
        minimum: visible ? control.def.minimum : 0
        maximum: visible ? control.def.maximum : 100
        step: visible ? control.def.step : 1
        unit: control.def.unit
        value: visible ? control.value : 0
        Accessible.name: control.def.label
        onChangeRequested: (v) => control.changeRequested(v)
    }
    DesktopSlider {
        id: slider
        anchors.centerIn: parent
        visible: control.kind === "slider"
        minimum: visible ? control.def.minimum : 0
        maximum: visible ? control.def.maximum : 1
        divisions: visible && control.def.step > 0 ? Math.round((control.def.maximum - control.def.minimum) / control.def.step) : 0
        value: visible ? control.value : 0
        accessibleName: control.def.label
        labelFunction: control.def.unit === "px" ? (v) => Math.round(v) + "px" : (v) => Math.round(v * 100) + "%"
        onChangeRequested: (v) => control.changeRequested(v)
    }
    KeyHintChip {
        id: chip
        anchors.centerIn: parent
        visible: control.kind === "chip"
        keys: control.def.chipText
    }
    // Resolution and frame rate of a screen share.
    ScreenShareQualityControls {
        id: quality
        anchors.centerIn: parent
        visible: control.kind === "shareQuality"
    }
    UpdateCheckButton {
        id: updateCheck
        anchors.centerIn: parent
        visible: control.kind === "updateCheck"
    }
}

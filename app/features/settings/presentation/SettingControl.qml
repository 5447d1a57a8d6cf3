pragma ComponentBehavior: Bound
import QtQuick
import Ostrel

// The trailing control of a settings row, picked by the row's control kind. Like the shared
// controls it holds no value: a change is asked for through changeRequested.
Loader {
    id: control
    required property var spec
    property var value
    signal changeRequested(var value)

    sourceComponent: {
        switch (spec.control) {
        case "toggle": return toggle
        case "segmented": return segmented
        case "stepper": return stepper
        case "slider": return slider
        case "chip": return chip
        case "shareQuality": return shareQuality
        // "updateCheck": the update check button arrives with the in-app updater.
        }
        return null
    }

    Component {
        id: toggle
        DesktopToggle {
            accessibleName: control.spec.label
            value: !!control.value
            onChangeRequested: (v) => control.changeRequested(v)
        }
    }
    Component {
        id: segmented
        SegmentedControl {
            options: control.spec.options
            value: control.value
            Accessible.name: control.spec.label
            onChangeRequested: (v) => control.changeRequested(v)
        }
    }
    Component {
        id: stepper
        NumberStepper {
            minimum: control.spec.minimum
            maximum: control.spec.maximum
            step: control.spec.step
            unit: control.spec.unit
            value: control.value
            Accessible.name: control.spec.label
            onChangeRequested: (v) => control.changeRequested(v)
        }
    }
    Component {
        id: slider
        DesktopSlider {
            width: 160
            minimum: control.spec.minimum
            maximum: control.spec.maximum
            divisions: control.spec.step > 0 ? Math.round((control.spec.maximum - control.spec.minimum) / control.spec.step) : 0
            value: control.value
            accessibleName: control.spec.label
            labelFunction: control.spec.unit === "px" ? (v) => Math.round(v) + "px" : (v) => Math.round(v * 100) + "%"
            onChangeRequested: (v) => control.changeRequested(v)
        }
    }
    Component {
        id: chip
        KeyHintChip {
            keys: control.spec.chipText
        }
    }
    Component {
        id: shareQuality
        Row {
            spacing: 8
            DesktopSelect {
                width: 96
                options: [{ value: "p720", label: "720p" }, { value: "p1080", label: "1080p" }, { value: "p1440", label: "1440p" }]
                value: SettingsModule.shareResolution.value
                Accessible.name: "Resolution"
                onChangeRequested: (v) => SettingsModule.shareResolution.set(v)
            }
            DesktopSelect {
                width: 96
                options: [{ value: 15, label: "15 fps" }, { value: 30, label: "30 fps" }, { value: 60, label: "60 fps" }, { value: 120, label: "120 fps" }]
                value: SettingsModule.shareFps.value
                Accessible.name: "Frame rate"
                onChangeRequested: (v) => SettingsModule.shareFps.set(v)
            }
        }
    }
}

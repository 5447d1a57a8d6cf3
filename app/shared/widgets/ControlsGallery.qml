import QtQuick
import QtQuick.Layouts
import Ostrel

// Every shared control in its states, side by side, for looking at both themes. Each control is
// live: its state lives here, as a caller's would.
Rectangle {
    id: gallery
    color: AppTheme.colors.bg

    property string device: "mic"
    property bool timestamps: true
    property bool sounds: false
    property bool notifications: true
    property real volume: 0.754
    property real width200: 437.6
    property real quality: 3
    property int grouping: 5
    property string density: "cozy"

    GridLayout {
        anchors.fill: parent
        anchors.margins: 20
        columns: 2
        columnSpacing: 48
        rowSpacing: 6

        Heading { text: "Select" }
        Item { Layout.fillWidth: true }

        Label { text: "Chosen option" }
        DesktopSelect {
            placeholder: "Choose a device"
            options: [{ value: "mic", label: "Built-in microphone" }, { value: "usb", label: "USB headset" }]
            value: gallery.device
            onChangeRequested: (v) => gallery.device = v
        }
        Label { text: "No match: placeholder" }
        DesktopSelect {
            width: 200
            placeholder: "Choose a device"
            options: [{ value: "mic", label: "Built-in microphone" }]
            value: "gone"
        }
        Label { text: "No options: disabled" }
        DesktopSelect {
            placeholder: "No devices"
            options: []
        }

        Heading { text: "Checkbox and switch" }
        Item { Layout.fillWidth: true }

        Label { text: "Checked, unchecked, focused" }
        Row {
            spacing: 24
            DesktopCheckbox {
                label: "Show timestamps"
                value: gallery.timestamps
                onChangeRequested: (v) => gallery.timestamps = v
            }
            DesktopCheckbox {
                label: "Play sounds"
                value: gallery.sounds
                onChangeRequested: (v) => gallery.sounds = v
            }
            DesktopCheckbox {
                id: focusedBox
                label: "Focused"
                value: false
            }
        }
        Label { text: "On, off, focused" }
        Row {
            spacing: 24
            DesktopToggle {
                accessibleName: "Desktop notifications"
                value: gallery.notifications
                onChangeRequested: (v) => gallery.notifications = v
            }
            DesktopToggle { accessibleName: "Off"; value: false }
            DesktopToggle { id: focusedToggle; accessibleName: "Focused"; value: true }
        }

        Heading { text: "Slider" }
        Item { Layout.fillWidth: true }

        Label { text: "0.5 to 1 at 0.754" }
        DesktopSlider {
            minimum: 0.5
            maximum: 1
            value: gallery.volume
            onChangeRequested: (v) => gallery.volume = v
        }
        Label { text: "200 to 800 at 437.6" }
        DesktopSlider {
            minimum: 200
            maximum: 800
            value: gallery.width200
            onChangeRequested: (v) => gallery.width200 = v
        }
        Label { text: "Five divisions, label function" }
        DesktopSlider {
            minimum: 0
            maximum: 5
            divisions: 5
            value: gallery.quality
            labelFunction: (v) => ["Off", "Low", "Fair", "Good", "High", "Max"][Math.round(v)]
            onChangeRequested: (v) => gallery.quality = v
        }

        Heading { text: "Number stepper" }
        Item { Layout.fillWidth: true }

        Label { text: "1 to 60: middle, minimum, maximum" }
        Row {
            spacing: 16
            NumberStepper {
                minimum: 1; maximum: 60; unit: "min"
                value: gallery.grouping
                onChangeRequested: (v) => gallery.grouping = v
            }
            NumberStepper { minimum: 1; maximum: 60; unit: "min"; value: 1 }
            NumberStepper { minimum: 1; maximum: 60; unit: "min"; value: 60 }
        }

        Heading { text: "Segmented control" }
        Item { Layout.fillWidth: true }

        Label { text: "With and without dots" }
        Row {
            spacing: 16
            SegmentedControl {
                options: [{ value: "compact", label: "Compact" }, { value: "cozy", label: "Cozy" },
                          { value: "roomy", label: "Roomy" }]
                value: gallery.density
                onChangeRequested: (v) => gallery.density = v
            }
            SegmentedControl {
                options: [{ value: "online", label: "Online", color: AppTheme.colors.statusOnline },
                          { value: "idle", label: "Idle", color: AppTheme.colors.statusIdle },
                          { value: "dnd", label: "Do not disturb", color: AppTheme.colors.statusDnd }]
                value: "idle"
            }
        }

        Heading { text: "Dialog actions" }
        Item { Layout.fillWidth: true }

        Label { text: "Outlined, primary, destructive" }
        Row {
            spacing: 8
            AppDialogAction { label: "Cancel" }
            AppDialogAction { label: "Save"; primary: true }
            AppDialogAction { label: "Delete"; destructive: true }
        }
        Label { text: "Busy, disabled" }
        Row {
            spacing: 8
            AppDialogAction { label: "Cancel"; busy: true }
            AppDialogAction { label: "Saving"; primary: true; busy: true }
            AppDialogAction { label: "Delete"; destructive: true; busy: true }
            AppDialogAction { label: "Save"; primary: true; enabled: false }
        }

        Heading { text: "Avatar" }
        Item { Layout.fillWidth: true }

        Label { text: "Initials, picture, presence; 24 to 64" }
        Row {
            spacing: 18
            UserAvatar { userId: "a"; displayName: "Ada Lovelace"; size: 24; status: "online" }
            UserAvatar { userId: "gh"; displayName: "grace hopper"; size: 32; status: "idle" }
            UserAvatar { userId: "lt"; displayName: "Linus"; size: 40; status: "dnd" }
            UserAvatar { userId: "kt"; displayName: "Ken Thompson"; size: 40; status: "offline" }
            UserAvatar {
                userId: "o"; displayName: "Ostrel"; size: 64; status: "online"
                avatarUrl: "qrc:/assets/icons/app_icon.png"
            }
            UserAvatar { userId: "x"; displayName: "   "; size: 32 }
        }

        Item { Layout.fillHeight: true }
    }

    // Focus halos show for keyboard focus only, as after Tab.
    Timer {
        interval: 1
        running: true
        onTriggered: focusedBox.forceActiveFocus(Qt.TabFocusReason)
    }

    component Heading: AppText {
        Layout.topMargin: 4
        textStyle: AppTypography.titleSmall
    }
    component Label: AppText {
        Layout.preferredWidth: 260
        textStyle: AppTypography.bodySmall
    }
}

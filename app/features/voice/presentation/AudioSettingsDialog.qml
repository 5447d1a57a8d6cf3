import QtQuick
import QtQuick.Layouts
import Ostrel

// "Voice & audio": the devices, the microphone test and the processing switches. The panel is made
// on opening (its lists are read afresh) and dropped on closing, which also ends a test.
AppDialog {
    id: dialog
    objectName: "audioSettingsDialog"
    title: "Voice & audio"
    iconName: "headset_mic"
    maxWidth: 560
    scrollable: true

    onOpened: focusFirst.restart()
    Timer {
        id: focusFirst
        interval: 0
        onTriggered: {
            const panel = devices.item
            if (panel && panel.firstControl)
                panel.firstControl.forceActiveFocus(Qt.TabFocusReason)
            else
                done.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Loader {
        id: devices
        Layout.fillWidth: true
        active: dialog.opened || dialog.visible
        sourceComponent: VoiceDevicesPanel {}
        // The keyboard goes in as soon as the lists are there.
        Connections {
            target: devices.item
            ignoreUnknownSignals: true
            function onLoadingChanged() { if (dialog.opened) focusFirst.restart() }
        }
    }
    VoiceProcessingGroup {
        Layout.fillWidth: true
    }

    actions: [
        AppDialogAction {
            id: done
            objectName: "audioSettingsDone"
            label: "Done"
            onClicked: dialog.close()
        }
    ]
}

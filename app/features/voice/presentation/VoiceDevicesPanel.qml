import QtQuick
import Ostrel

// The audio devices: which microphone the channel hears, a test of it, and where the others come
// out. The lists are read each time the panel is made; the test lives only while it shows.
Column {
    id: panel
    readonly property VoiceAudioSettings settings: VoiceModule.settings
    property bool loading: true
    property string error: ""
    property bool permissionBlocked: false
    property var inputs: []
    property var outputs: []
    property string chosenInput: ""
    property string chosenOutput: ""
    readonly property alias test: micTest
    // The first control, for a dialog to put the keyboard on.
    readonly property Item firstControl: loading ? null : error !== "" ? retryButton : inputSelect

    objectName: "voiceDevicesPanel"
    spacing: 4
    Component.onCompleted: load()
    Component.onDestruction: micTest.stop()

    function load() {
        panel.loading = true
        panel.error = ""
        panel.permissionBlocked = false
        panel.chosenInput = panel.settings.inputDeviceId
        panel.chosenOutput = panel.settings.outputDeviceId
        VoiceModule.enumerateDevicesFromView().then(result => {
            panel.loading = false
            const value = result.ok ? result.value : { devices: [], error: "Request failed — please try again." }
            if (value.error !== "") {
                const lower = value.error.toLowerCase()
                panel.permissionBlocked = lower.indexOf("denied") >= 0 || lower.indexOf("permission") >= 0
                                          || lower.indexOf("notallowed") >= 0
                panel.error = value.error
                return
            }
            panel.inputs = value.devices.filter(d => d.kind === "audioinput")
            panel.outputs = value.devices.filter(d => d.kind === "audiooutput")
            if (panel.chosenInput === "" && panel.inputs.length > 0) {
                const real = panel.inputs.find(d => d.deviceId !== "default" && d.deviceId !== "")
                panel.chosenInput = (real ? real : panel.inputs[0]).deviceId
            }
            if (panel.chosenOutput === "" && panel.outputs.length > 0)
                panel.chosenOutput = panel.outputs[0].deviceId
        })
    }
    function options(devices, word) {
        return devices.map((d, i) => ({ value: d.deviceId, label: d.label !== "" ? d.label : word + " " + (i + 1) }))
    }

    MicrophoneTest {
        id: micTest
        onFailed: message => AppOverlay.showToast(panel, message, ToastKind.Error)
    }

    AppText {
        objectName: "devicesLoading"
        visible: panel.loading
        text: "Looking for audio devices…"
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.textSecondary
    }

    Rectangle {
        objectName: "devicesError"
        visible: !panel.loading && panel.error !== ""
        width: parent.width
        height: visible ? errorRow.implicitHeight + 24 : 0
        radius: 8
        color: Qt.rgba(AppTheme.colors.danger.r, AppTheme.colors.danger.g, AppTheme.colors.danger.b, 0.1)
        border.width: 1
        border.color: Qt.rgba(AppTheme.colors.danger.r, AppTheme.colors.danger.g, AppTheme.colors.danger.b, 0.4)
        Row {
            id: errorRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
            spacing: 10
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: panel.permissionBlocked ? "mic_off" : "error_outline"
                size: 20
                color: AppTheme.colors.danger
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 30 - retryButton.width - 20
                text: panel.permissionBlocked
                      ? "Microphone access is blocked. Allow it in your system privacy settings, then retry."
                      : "Could not list audio devices: " + panel.error
                textStyle: AppTypography.bodySmall
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            AppButton {
                id: retryButton
                objectName: "devicesRetry"
                anchors.verticalCenter: parent.verticalCenter
                kind: "outlined"
                text: "Retry"
                onClicked: panel.load()
            }
        }
    }

    Column {
        visible: !panel.loading && panel.error === ""
        width: parent.width
        spacing: 2

        VoiceGroupTitle { text: "Input" }
        VoiceSettingRow {
            width: parent.width
            title: "Microphone"
            description: panel.inputs.length > 0 ? "What the channel hears" : "No microphone found"
            DesktopSelect {
                id: inputSelect
                objectName: "inputSelect"
                width: 240
                options: panel.options(panel.inputs, "Microphone")
                value: panel.chosenInput
                placeholder: "No microphone"
                Accessible.name: "Microphone"
                onChangeRequested: v => {
                    panel.chosenInput = v
                    VoiceModule.switchAudioInput(v)
                    if (micTest.testing)
                        micTest.start(v)
                }
            }
        }
        VoiceSettingRow {
            width: parent.width
            title: "Test your microphone"
            description: !micTest.testing ? "Opens the device and shows what it is picking up"
                       : micTest.level > 0.01 ? "Picking up audio" : "Speak into your microphone…"
            MicLevelMeter {
                anchors.verticalCenter: parent.verticalCenter
                visible: micTest.testing
                width: 160
                level: micTest.level
            }
            AppButton {
                objectName: "micTestButton"
                kind: "outlined"
                text: micTest.testing ? "Stop" : "Test"
                enabled: panel.inputs.length > 0
                onClicked: micTest.testing ? micTest.stop() : micTest.start(panel.chosenInput)
            }
        }

        Item { width: 1; height: 8 }
        VoiceGroupTitle { text: "Output" }
        VoiceSettingRow {
            width: parent.width
            title: "Speaker"
            description: "Where everyone else comes out"
            DesktopSelect {
                objectName: "outputSelect"
                width: 240
                options: panel.outputs.length > 0 ? panel.options(panel.outputs, "Speaker")
                                                  : [{ value: "default", label: "Default speaker" }]
                value: panel.outputs.length > 0 ? panel.chosenOutput : "default"
                placeholder: "Select…"
                Accessible.name: "Speaker"
                onChangeRequested: v => {
                    panel.chosenOutput = v
                    VoiceModule.switchAudioOutput(v)
                }
            }
        }
    }
}

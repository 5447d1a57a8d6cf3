import QtQuick
import Ostrel

// The three processing switches of the microphone.
Column {
    id: group
    readonly property VoiceAudioSettings settings: VoiceModule.settings
    spacing: 2

    VoiceGroupTitle { text: "Processing" }
    Repeater {
        model: [
            { step: "noiseSuppression", title: "Noise suppression", text: "Cuts background noise from your microphone" },
            { step: "echoCancellation", title: "Echo cancellation", text: "Stops your speakers feeding back into the channel" },
            { step: "autoGain", title: "Automatic gain", text: "Evens out your microphone level" }
        ]
        VoiceSettingRow {
            required property var modelData
            width: group.width
            title: modelData.title
            description: modelData.text
            DesktopToggle {
                objectName: "processing-" + modelData.step
                value: group.settings[modelData.step]
                accessibleName: modelData.title
                onChangeRequested: v => VoiceModule.applyAudioProcessing(modelData.step, v)
            }
        }
    }
}

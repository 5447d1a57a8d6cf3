pragma ComponentBehavior: Bound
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
            id: processingRow
            required property var modelData
            width: group.width
            title: modelData.title
            description: modelData.text
            DesktopToggle {
                objectName: "processing-" + processingRow.modelData.step
                value: group.settings[processingRow.modelData.step]
                accessibleName: processingRow.modelData.title
                onChangeRequested: v => VoiceModule.applyAudioProcessing(processingRow.modelData.step, v)
            }
        }
    }
}

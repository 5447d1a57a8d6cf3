import QtQuick
import Ostrel

// The resolution and frame rate at which the screen is shared; each choice changes only its part.
Row {
    id: controls
    readonly property VoiceAudioSettings settings: VoiceModule.settings
    spacing: 8

    DesktopSelect {
        objectName: "shareResolution"
        width: 100
        options: [{ value: "p720", label: "720p" }, { value: "p1080", label: "1080p" }, { value: "p1440", label: "1440p" }]
        value: controls.settings.qualityResolution
        placeholder: "Select…"
        Accessible.name: "Resolution"
        onChangeRequested: v => controls.settings.setQualityResolution(v)
    }
    DesktopSelect {
        objectName: "shareFrameRate"
        width: 100
        options: [{ value: 15, label: "15 fps" }, { value: 30, label: "30 fps" }, { value: 60, label: "60 fps" },
                  { value: 120, label: "120 fps" }]
        value: controls.settings.qualityFps
        placeholder: "Select…"
        Accessible.name: "Frame rate"
        onChangeRequested: v => controls.settings.setQualityFps(v)
    }
}

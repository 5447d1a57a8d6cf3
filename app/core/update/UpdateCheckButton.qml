import QtQuick
import Ostrel

// "Check now" for the settings: checks the appcast, then either says the installed version is the
// latest or shows the update dialog.
AppButton {
    id: button
    objectName: "updateCheckButton"
    property bool checking: false

    kind: "text"
    text: checking ? "Checking…" : "Check now"
    enabled: !checking
    Accessible.name: text

    onClicked: {
        button.checking = true
        UpdateModule.checkNowFromView().then(result => {
            // The button may be gone by now (the settings closed): then nothing is shown.
            if (!button)
                return
            button.checking = false
            const state = result.ok ? result.value : null
            if (state)
                UpdateModule.showDialog(state)
            else
                AppOverlay.showToast(button, "You are on the latest version (v" + UpdateModule.installedVersion + ")")
        })
    }
}

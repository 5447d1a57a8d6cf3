import QtQuick
import QtTest
import Ostrel

// The update dialog in its three phases, driven by a stand-in for the updater's state.
Item {
    id: root
    width: 900
    height: 640

    Component {
        id: offerComponent
        QtObject {
            property string phase: "idle"
            property string headline: "Ostrel 1.15.0 · 42.3 MB"
            property string installedVersion: "1.14.0"
            property real progress: -1
            property string percentText: ""
            property string errorText: ""
            property int starts: 0
            property int cancels: 0
            function start() { starts += 1; phase = "downloading"; progress = 0; percentText = "0%" }
            function cancel() { cancels += 1 }
        }
    }
    Component {
        id: dialogComponent
        UpdateDialog {}
    }

    TestCase {
        name: "UpdateDialog"
        when: windowShown

        function open(phase) {
            const offer = createTemporaryObject(offerComponent, root, { phase: phase })
            if (phase === "failed")
                offer.errorText = "The downloaded update could not be verified, so it was deleted."
            const dialog = createTemporaryObject(dialogComponent, root, { offer: offer })
            dialog.open()
            tryVerify(() => dialog.opened)
            return [dialog, offer]
        }
        function text(dialog, name) {
            const item = findChild(dialog.contentItem.parent, name)
            return item && item.visible ? item.text : ""
        }

        function test_phases_data() {
            return [
                { tag: "idle", phase: "idle", primary: "Update now", later: true, error: "",
                  body: "Version 1.14.0 is currently installed. Updating takes a few seconds and restarts the app." },
                { tag: "failed", phase: "failed", primary: "Try again", later: true,
                  error: "The downloaded update could not be verified, so it was deleted.",
                  body: "Version 1.14.0 is currently installed. Updating takes a few seconds and restarts the app." },
                { tag: "downloading", phase: "downloading", primary: "Cancel", later: false, error: "",
                  body: "Downloading the update. Ostrel will restart to finish installing." }
            ]
        }
        function test_phases(data) {
            const [dialog, offer] = open(data.phase)
            compare(dialog.title, "Update available")
            compare(text(dialog, "updateHeadline"), "Ostrel 1.15.0 · 42.3 MB")
            compare(text(dialog, "updateText"), data.body)
            compare(text(dialog, "updatePrimary"), data.primary)
            compare(findChild(dialog.contentItem.parent, "updateLater").visible, data.later)
            compare(text(dialog, "updateError"), data.error)
            compare(findChild(dialog.contentItem.parent, "updateErrorRow").visible, data.error !== "")
            // The keyboard starts on the main action.
            tryVerify(() => findChild(dialog.contentItem.parent, "updatePrimary").activeFocus)
        }

        function test_updateNowThenCancel() {
            const [dialog, offer] = open("idle")
            keyClick(Qt.Key_Space)
            compare(offer.starts, 1)
            compare(text(dialog, "updatePercent"), "0%")
            compare(text(dialog, "updatePrimary"), "Cancel")
            mouseClick(findChild(dialog.contentItem.parent, "updatePrimary"))
            compare(offer.cancels, 1)
            tryVerify(() => !dialog.visible)
        }

        function test_outsideClickDoesNotDismiss() {
            const [dialog, offer] = open("idle")
            mouseClick(root, 5, 5)
            wait(50)
            verify(dialog.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            compare(offer.starts, 0)
        }
    }
}

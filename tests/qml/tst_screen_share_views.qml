import QtQuick
import QtTest
import Ostrel

// The pieces that show a shared screen: the viewer's own dimmer over the picture, and the
// brightness control that sets it, by pointer and by keyboard.
Item {
    id: root
    width: 640
    height: 400

    Component {
        id: videoComponent
        Item {
            width: 400
            height: 240
            property alias video: video
            property int clicks: 0
            // Under the video: what a click on the picture reaches when the dimmer lets it through.
            MouseArea {
                anchors.fill: parent
                onClicked: parent.clicks++
            }
            ScreenShareVideo {
                id: video
                anchors.fill: parent
                trackSid: "TR_test"
            }
        }
    }
    Component {
        id: controlComponent
        // Away from the window's top edge, where its tooltip would land on the button itself.
        ScreenShareBrightnessControl { y: 150 }
    }

    TestCase {
        name: "ScreenShareViews"
        when: windowShown

        function cleanup() {
            VoiceModule.settings.setScreenShareBrightness(1.0)
        }

        function test_dimmer_data() {
            return [
                { tag: "full brightness: no layer", brightness: 1.0, shown: false, opacity: 0 },
                { tag: "half: black at 50 %", brightness: 0.5, shown: true, opacity: 0.5 },
                { tag: "80 %: black at 20 %", brightness: 0.8, shown: true, opacity: 0.2 },
                { tag: "below the floor counts as 50 %", brightness: 0.2, shown: true, opacity: 0.5 }
            ]
        }
        function test_dimmer(data) {
            VoiceModule.settings.setScreenShareBrightness(data.brightness)
            const holder = createTemporaryObject(videoComponent, root)
            const dimmer = findChild(holder.video, "dimmer")
            compare(dimmer.visible, data.shown)
            if (data.shown) {
                fuzzyCompare(dimmer.opacity, data.opacity, 0.001)
                verify(Qt.colorEqual(dimmer.color, "black"))
            }
            mouseClick(holder, 200, 120)
            compare(holder.clicks, 1, "the pointer passes through the picture and its dimmer")
        }

        function test_control_data() {
            return [
                { tag: "full", brightness: 1.0, icon: "brightness_high", percent: "100%" },
                { tag: "half", brightness: 0.5, icon: "brightness_medium", percent: "50%" },
                { tag: "rounded", brightness: 0.736, icon: "brightness_medium", percent: "74%" }
            ]
        }
        function test_control(data) {
            VoiceModule.settings.setScreenShareBrightness(data.brightness)
            const control = createTemporaryObject(controlComponent, root)
            const toggle = findChild(control, "brightnessToggle")
            const slider = findChild(control, "brightnessSlider")
            const percent = findChild(control, "brightnessPercent")
            // Starts collapsed.
            verify(!slider.visible)
            verify(!percent.visible)
            compare(toggle.Accessible.name, "Screen share brightness")
            compare(toggle.contentItem.children[0].name, data.icon)

            mouseClick(toggle)
            verify(slider.visible)
            compare(percent.text, data.percent)
            compare(toggle.Accessible.name, "Hide brightness")
            compare(slider.width, 120)
            compare(slider.from, 0.5)
            compare(slider.to, 1.0)

            // A second click, not the second half of a double click.
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(toggle)
            verify(!slider.visible)
            compare(toggle.Accessible.name, "Screen share brightness")
        }

        function test_keyboard() {
            VoiceModule.settings.setScreenShareBrightness(0.5)
            const control = createTemporaryObject(controlComponent, root)
            const toggle = findChild(control, "brightnessToggle")
            const slider = findChild(control, "brightnessSlider")
            toggle.forceActiveFocus(Qt.TabFocusReason)
            verify(toggle.visualFocus)
            keyClick(Qt.Key_Space)
            verify(control.expanded)
            keyClick(Qt.Key_Tab)
            verify(slider.activeFocus)
            compare(slider.Accessible.role, Accessible.Slider)
            keyClick(Qt.Key_Right)
            fuzzyCompare(VoiceModule.settings.screenShareBrightness, 0.55, 0.001)
            compare(findChild(control, "brightnessPercent").text, "55%")
            // The value stays inside the range however long the key is held.
            for (let i = 0; i < 20; ++i)
                keyClick(Qt.Key_Right)
            compare(VoiceModule.settings.screenShareBrightness, 1.0)
        }
    }
}

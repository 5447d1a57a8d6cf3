import QtQuick
import QtTest
import Ostrel

// The desktop controls: what they show for their inputs and what they ask of their caller.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: selectComponent
        DesktopSelect {
            placeholder: "Choose a device"
            options: [{ value: "mic", label: "Microphone" }, { value: "line", label: "Line in" }]
        }
    }
    Component {
        id: sliderComponent
        DesktopSlider {}
    }
    Component {
        id: stepperComponent
        NumberStepper { minimum: 1; maximum: 60; step: 1; unit: "min" }
    }
    Component {
        id: segmentsComponent
        SegmentedControl {
            options: [{ value: "low", label: "Low" }, { value: "mid", label: "Medium", color: "red" },
                      { value: "high", label: "High" }]
            value: "mid"
        }
    }
    Component {
        id: checkboxComponent
        DesktopCheckbox { label: "Show timestamps" }
    }
    Component {
        id: toggleComponent
        DesktopToggle { accessibleName: "Desktop notifications" }
    }
    Component {
        id: spyComponent
        SignalSpy { signalName: "changeRequested" }
    }

    // A spy that goes with the control it watches.
    function spyOn(target) {
        return spyComponent.createObject(target, { target: target })
    }

    TestCase {
        name: "DesktopSelect"
        when: windowShown

        function cleanup() {
            PrefsController.resetPref("a11y.reduced_motion")
        }

        function test_face_data() {
            return [
                { tag: "chosen option", value: "line", text: "Line in", muted: false, enabled: true },
                { tag: "value matches no option", value: "usb", text: "Choose a device", muted: true, enabled: true },
                { tag: "no options", value: "mic", options: [], text: "Choose a device", muted: true, enabled: false }
            ]
        }
        function test_face(data) {
            const props = { value: data.value }
            if (data.options !== undefined)
                props.options = data.options
            const select = createTemporaryObject(selectComponent, root, props)
            const shown = findChild(select, "shownText")
            compare(shown.text, data.text)
            compare(shown.color, data.muted ? AppTheme.colors.textMuted : AppTheme.colors.text)
            compare(select.enabled, data.enabled)
        }

        function test_choosingAnOptionAsksForIt() {
            const select = createTemporaryObject(selectComponent, root, { value: "mic" })
            const spy = spyOn(select)
            mouseClick(select)
            tryVerify(() => select.menuOpen)
            // Down from the chosen option, then Enter: the usual menu keys.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "line")
            tryVerify(() => !select.menuOpen)
            // The caller did not take it: the trigger still shows the old choice.
            compare(findChild(select, "shownText").text, "Microphone")
        }

        function test_triggerClosesTheOpenMenu_data() {
            return [{ tag: "standard motion", reduced: false }, { tag: "reduced motion", reduced: true }]
        }
        function test_triggerClosesTheOpenMenu(data) {
            PrefsController.setPref("a11y.reduced_motion", data.reduced)
            const select = createTemporaryObject(selectComponent, root, { value: "mic" })
            const spy = spyOn(select)
            mouseClick(select)
            tryVerify(() => select.menuOpen)
            mouseClick(select)
            tryVerify(() => !select.menuOpen)
            // And it stays closed: the press did not close it only for the click to reopen it.
            wait(50)
            verify(!select.menuOpen)
            compare(spy.count, 0)
        }

        function test_disabledSelectDoesNotOpen() {
            const select = createTemporaryObject(selectComponent, root, { options: [] })
            mouseClick(select)
            wait(0)
            verify(!select.menuOpen)
        }
    }

    TestCase {
        name: "DesktopSlider"
        when: windowShown

        function test_label_data() {
            return [
                { tag: "0.5..1 at 0.754", min: 0.5, max: 1, value: 0.754, label: "75%", shown: 0.754 },
                { tag: "200..800 at 437.6", min: 200, max: 800, value: 437.6, label: "438", shown: 437.6 },
                { tag: "above the range", min: 0.5, max: 1, value: 7, label: "100%", shown: 1 },
                { tag: "below the range", min: 200, max: 800, value: -5, label: "200", shown: 200 },
                { tag: "label function wins", min: 0, max: 1, value: 0.5, fn: v => (v * 10) + " of 10",
                  label: "5 of 10", shown: 0.5 }
            ]
        }
        function test_label(data) {
            const slider = createTemporaryObject(sliderComponent, root, {
                minimum: data.min, maximum: data.max, value: data.value, labelFunction: data.fn || null })
            compare(findChild(slider, "valueLabel").text, data.label)
            fuzzyCompare(findChild(slider, "slider").value, data.shown, 1e-9)
        }

        function test_movingAsksAndWaitsForTheCaller() {
            const slider = createTemporaryObject(sliderComponent, root, {
                minimum: 0, maximum: 10, divisions: 10, value: 4 })
            const spy = spyOn(slider)
            const inner = findChild(slider, "slider")
            inner.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(spy.count, 1)
            fuzzyCompare(spy.signalArguments[0][0], 5, 1e-9)
            // Not taken up: it still shows the caller's value.
            fuzzyCompare(inner.value, 4, 1e-9)
            slider.value = 5
            fuzzyCompare(inner.value, 5, 1e-9)
            compare(findChild(slider, "valueLabel").text, "5")
        }
    }

    TestCase {
        name: "NumberStepper"
        when: windowShown

        function test_bounds_data() {
            return [
                { tag: "at the maximum", value: 60, step: 1, decrease: true, increase: false, down: 59, up: null },
                { tag: "at the minimum", value: 1, step: 1, decrease: false, increase: true, down: null, up: 2 },
                { tag: "step overshooting the top", value: 58, step: 5, decrease: true, increase: true, down: 53, up: 60 },
                { tag: "step overshooting the bottom", value: 3, step: 5, decrease: true, increase: true, down: 1, up: 8 }
            ]
        }
        function test_bounds(data) {
            const stepper = createTemporaryObject(stepperComponent, root, { value: data.value, step: data.step })
            const decrease = findChild(stepper, "decrease")
            const increase = findChild(stepper, "increase")
            compare(decrease.enabled, data.decrease)
            compare(increase.enabled, data.increase)
            compare(findChild(stepper, "valueText").text, data.value + " min")

            const spy = spyOn(stepper)
            mouseClick(decrease)
            mouseClick(increase)
            const asked = spy.signalArguments.map(args => args[0])
            const expected = [data.down, data.up].filter(v => v !== null)
            compare(asked, expected)
        }
    }

    TestCase {
        name: "SegmentedControl"
        when: windowShown

        function test_clickingReportsEvenTheCurrentSegment() {
            const segments = createTemporaryObject(segmentsComponent, root)
            const spy = spyOn(segments)
            mouseClick(findChild(segments, "segment1"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "mid")
            mouseClick(findChild(segments, "segment2"))
            compare(spy.count, 2)
            compare(spy.signalArguments[1][0], "high")
        }
    }

    TestCase {
        name: "CheckboxAndToggle"
        when: windowShown

        function cleanup() {
            PrefsController.resetPref("a11y.reduced_motion")
        }

        function test_activation_data() {
            const rows = []
            for (const [kind, component] of [["checkbox", checkboxComponent], ["toggle", toggleComponent]]) {
                for (const value of [false, true]) {
                    for (const [keyName, key] of [["Space", Qt.Key_Space], ["Return", Qt.Key_Return], ["Enter", Qt.Key_Enter]])
                        rows.push({ tag: kind + " " + value + " " + keyName, component: component, value: value, key: key })
                    rows.push({ tag: kind + " " + value + " click", component: component, value: value, key: null })
                }
            }
            return rows
        }
        function test_activation(data) {
            const control = createTemporaryObject(data.component, root, { value: data.value })
            const spy = spyOn(control)
            if (data.key === null) {
                mouseClick(control)
            } else {
                control.forceActiveFocus()
                verify(control.activeFocus)
                keyClick(data.key)
            }
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], !data.value)
            // The control keeps showing what its caller says.
            compare(control.value, data.value)
        }

        function test_toggleMotion_data() {
            return [
                { tag: "reduced motion: at once", reduced: true },
                { tag: "standard motion: animated", reduced: false }
            ]
        }
        function test_toggleMotion(data) {
            PrefsController.setPref("a11y.reduced_motion", data.reduced)
            compare(Motion.duration, data.reduced ? 0 : 90)
            const toggle = createTemporaryObject(toggleComponent, root, { value: false })
            const knob = findChild(toggle, "knob")
            compare(knob.x, 2)
            toggle.value = true
            if (data.reduced) {
                compare(knob.x, 16)
            } else {
                verify(knob.x < 16)
                tryCompare(knob, "x", 16)
            }
        }
    }
}

import QtQuick
import QtTest
import Ostrel

// The two level meters of voice as they are drawn: how much of the bar fills, how many segments
// light up and in which colour.
Item {
    id: root
    width: 400
    height: 200

    Component {
        id: meterComponent
        MicLevelMeter { width: 160 }
    }
    Component {
        id: barComponent
        VoiceLevelBar { width: 100 }
    }

    TestCase {
        name: "VoiceMeters"
        when: windowShown

        function segments(meter) {
            const row = meter.children[0]
            const list = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].tone !== undefined)
                    list.push(row.children[i])
            }
            return list
        }
        function litCount(meter) {
            return segments(meter).filter(s => !Qt.colorEqual(s.color, AppTheme.colors.surfaceHigh)).length
        }

        function test_segments_data() {
            return [
                { tag: "silence", level: 0, lit: 0 },
                { tag: "at the floor", level: 0.001, lit: 0 },
                { tag: "just above the floor", level: 0.0011, lit: 9 },
                { tag: "loud", level: 0.2, lit: 22 },
                { tag: "full", level: 0.5, lit: 30 }
            ]
        }
        function test_segments(data) {
            const meter = createTemporaryObject(meterComponent, root, { level: data.level })
            compare(segments(meter).length, 30)
            tryCompare(meter, "lit", data.lit)
            tryVerify(() => litCount(meter) === data.lit, 1000, "lit segments drawn")
        }

        function test_segmentColours() {
            const meter = createTemporaryObject(meterComponent, root, { level: 1 })
            const all = segments(meter)
            tryVerify(() => Qt.colorEqual(all[29].color, AppTheme.colors.danger))
            verify(Qt.colorEqual(all[17].color, AppTheme.colors.statusOnline))
            verify(Qt.colorEqual(all[18].color, AppTheme.colors.warning))
            verify(Qt.colorEqual(all[25].color, AppTheme.colors.warning))
            verify(Qt.colorEqual(all[26].color, AppTheme.colors.danger))
        }

        function test_thinBar_data() {
            return [
                { tag: "quiet", level: 0.05, muted: false, fill: 0.32, orange: false },
                { tag: "loud turns orange", level: 0.3, muted: false, fill: 0.92, orange: true },
                { tag: "muted shows nothing", level: 0.3, muted: true, fill: 0, orange: false }
            ]
        }
        function test_thinBar(data) {
            const bar = createTemporaryObject(barComponent, root, { level: data.level, muted: data.muted })
            const fill = findChild(bar, "levelFill")
            fuzzyCompare(fill.width / bar.width, data.fill, 0.001)
            compare(Qt.colorEqual(fill.color, "#f28c28"), data.orange)
        }
    }
}

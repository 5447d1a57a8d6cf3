import QtQuick
import Ostrel

// Recent results as dots: green for a win, red for a loss.
Flow {
    id: dots
    property var results: []
    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: {
        let wins = 0
        for (const r of dots.results)
            if (r) ++wins
        return "Recent results: " + wins + " wins, " + (dots.results.length - wins) + " losses"
    }
    Repeater {
        model: dots.results
        delegate: Rectangle {
            required property var modelData
            width: 9
            height: 9
            radius: 4.5
            color: modelData ? AppTheme.colors.success : AppTheme.colors.danger
        }
    }
}

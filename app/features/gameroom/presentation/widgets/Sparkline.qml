import QtQuick
import Ostrel

// A small line of values, oldest first; an empty box below two values.
Item {
    id: spark
    property var values: []
    property real baseline: 0
    implicitHeight: 40
    Accessible.role: Accessible.Chart
    Accessible.name: "Trend of " + values.length + " values"
    SparklinePainter {
        anchors.fill: parent
        visible: spark.values.length >= 2
        values: spark.values
        baseline: spark.baseline
        lineColor: AppTheme.colors.accent
        fillColor: AppTheme.colors.accentSoft
        baselineColor: AppTheme.colors.border
    }
}

import QtQuick
import Ostrel

// A small line of values, oldest first; an empty box below two values.
Item {
    id: spark
    property var values: []
    // The value the baseline is drawn at ("baseline" itself is the item's anchor line).
    property real baselineValue: 0
    implicitHeight: 40
    Accessible.role: Accessible.Chart
    Accessible.name: "Trend of " + values.length + " values"
    SparklinePainter {
        anchors.fill: parent
        visible: spark.values.length >= 2
        values: spark.values
        baselineValue: spark.baselineValue
        lineColor: AppTheme.colors.accent
        fillColor: AppTheme.colors.accentSoft
        baselineColor: AppTheme.colors.border
    }
}

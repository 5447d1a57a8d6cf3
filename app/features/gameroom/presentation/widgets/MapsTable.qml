pragma ComponentBehavior: Bound
import QtQuick
import Ostrel

// FACEIT statistics per map, at most eight rows, in the backend's order.
Column {
    id: table
    property var rows: []
    readonly property var weights: [2.2, 1, 1.1, 1, 1, 1]
    readonly property real unit: width / 7.3
    Accessible.role: Accessible.Table
    Accessible.name: "Maps"

    Item {
        width: parent.width
        height: 22
        Row {
            anchors.fill: parent
            Repeater {
                model: ["MAP", "MATCHES", "WIN %", "K/D", "KILLS", "HS %"]
                delegate: GameCaption {
                    required property string modelData
                    required property int index
                    width: table.unit * table.weights[index]
                    text: modelData
                    horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.colors.border }
    }
    Repeater {
        model: table.rows.slice(0, 8)
        delegate: Row {
            id: mapRow
            required property var modelData
            height: 26
            Accessible.role: Accessible.Row
            Accessible.name: modelData.map + ", " + modelData.matches + " matches, win " + modelData.winrate
                             + ", K/D " + modelData.kd + ", kills " + modelData.kills + ", headshots " + modelData.hs
            Repeater {
                model: [mapRow.modelData.map, mapRow.modelData.matches, mapRow.modelData.winrate, mapRow.modelData.kd,
                        mapRow.modelData.kills, mapRow.modelData.hs]
                delegate: AppText {
                    required property string modelData
                    required property int index
                    width: table.unit * table.weights[index]
                    height: 26
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                    text: modelData
                    textStyle: AppTypography.bodySmall
                    color: index === 2 ? AppTheme.colors[mapRow.modelData.winrateRole] : AppTheme.colors.text
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }
}

import QtQuick
import Ostrel

// The volume entry of the person menu: the percentage and a slider from 0 to 200 %.
Column {
    id: item
    property real volume: 1.0
    signal volumePicked(real volume)
    property alias slider: slider

    width: 220
    leftPadding: 14
    rightPadding: 14
    topPadding: 4
    bottomPadding: 6
    spacing: 2

    AppText {
        objectName: "volumeText"
        text: VoiceRules.volumeText(item.volume)
        textStyle: AppTypography.labelMedium
        lineHeight: 1
        color: AppTheme.colors.textSecondary
        Accessible.ignored: true
    }
    DesktopSlider {
        id: slider
        objectName: "volumeSlider"
        width: item.width - item.leftPadding - item.rightPadding
        minimum: 0
        maximum: 2
        value: item.volume
        accessibleName: "Volume"
        // "Volume: n%" above says it already.
        valueLabelShown: false
        labelFunction: v => Math.round(v * 100) + "%"
        onChangeRequested: v => {
            item.volume = v
            item.volumePicked(v)
        }
    }
}

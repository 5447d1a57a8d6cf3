import QtQuick
import Ostrel

// A fully rounded label: the text upper-cased and bold in the colour, on that colour at 14 %.
Rectangle {
    id: pill
    property string text
    property color tone: AppTheme.colors.textSecondary
    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !visible

    AppText {
        id: label
        anchors.centerIn: parent
        text: pill.text
        textStyle: AppTypography.labelSmall
        font.weight: Font.Bold
        font.capitalization: Font.AllUppercase
        color: pill.tone
    }
}

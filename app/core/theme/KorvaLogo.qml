import QtQuick
import Ostrel

// The product mark: the bolt in its glowing accent square, and the word beneath.
Column {
    id: logo
    spacing: 12
    Accessible.role: Accessible.Graphic
    Accessible.name: "Ostrel"

    Item {
        width: 40
        height: 40
        anchors.horizontalCenter: parent.horizontalCenter

        SoftShadow {
            // The glow: accent at 40 %, blurred 24, 8 below the square.
            x: -24
            y: -24 + 8
            width: 40 + 48
            height: 40 + 48
            shapeWidth: 40
            shapeHeight: 40
            radius: 12
            blur: 24
            color: Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.4)
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: AppTheme.colors.accent
            MaterialIcon {
                anchors.centerIn: parent
                name: "bolt"
                size: 22
                color: AppTheme.colors.onAccent
            }
        }
    }

    Text {
        // The large title style, set at 16 in bold with wide tracking.
        anchors.horizontalCenter: parent.horizontalCenter
        text: "OSTREL"
        textFormat: Text.PlainText
        color: AppTheme.colors.accent
        font.family: AppTypography.fontFamily
        font.pixelSize: 16
        font.weight: Font.Bold
        font.letterSpacing: 2
        lineHeight: AppTypography.titleLarge.lineHeight
    }
}

import QtQuick
import Ostrel

// A key cap with the keys of a shortcut, followed by what it does ("Ctrl ⇧ D" "mute").
Row {
    id: hint
    property string keys
    property string action
    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: keys + " " + action
    Accessible.ignored: !visible

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: keyText.implicitWidth + 10
        height: 18
        radius: 4
        color: AppTheme.colors.surfaceHigh
        border.width: 1
        border.color: AppTheme.colors.border
        AppText {
            id: keyText
            anchors.centerIn: parent
            text: hint.keys
            textStyle: AppTypography.labelSmall
            lineHeight: 1
            color: AppTheme.colors.textSecondary
            Accessible.ignored: true
        }
    }
    AppText {
        anchors.verticalCenter: parent.verticalCenter
        text: hint.action
        textStyle: AppTypography.labelSmall
        lineHeight: 1
        color: AppTheme.colors.textMuted
        Accessible.ignored: true
    }
}

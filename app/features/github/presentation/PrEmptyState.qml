import QtQuick
import Ostrel

// A centred note: a large muted icon, a title and a message.
Column {
    id: empty
    property string iconName
    property string title
    property string message

    width: Math.min(320, parent ? parent.width - 32 : 320)
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ". " + message

    MaterialIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: empty.iconName
        size: 48
        color: AppTheme.colors.textMuted
    }
    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: empty.title
        textStyle: AppTypography.titleSmall
        wrapMode: Text.Wrap
    }
    ForgeLabel {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: empty.message
        size: 12
        color: AppTheme.colors.textMuted
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// A multi-line field of up to six lines and 500 characters for the profile's "about me".
Rectangle {
    id: field
    property alias text: area.text
    readonly property int maxLength: 500

    readonly property real lineHeight: area.font.pixelSize * 1.4
    // Three lines to start with, growing to six.
    implicitHeight: Math.min(Math.max(area.contentHeight, lineHeight * 3), lineHeight * 6) + area.topPadding + area.bottomPadding + 2
    radius: 6
    color: AppTheme.colors.surfaceRaised
    border.width: area.activeFocus ? 1.5 : 1
    border.color: area.activeFocus ? AppTheme.colors.accent : AppTheme.colors.border

    T.TextArea {
        id: area
        anchors.fill: parent
        clip: true
        padding: 8
        leftPadding: 12
        rightPadding: 12
        wrapMode: TextEdit.Wrap
        color: AppTheme.colors.text
        font: AppTypography.bodyMedium.font
        selectByMouse: true
        placeholderText: "Tell people about yourself"
        placeholderTextColor: AppTheme.colors.textMuted
        Accessible.name: "About me"
        // TextArea has no length limit of its own.
        onTextChanged: if (length > field.maxLength) remove(field.maxLength, length)
        Keys.onTabPressed: (event) => { nextItemInFocusChain(true).forceActiveFocus(); event.accepted = true }

        Text {
            x: area.leftPadding
            y: area.topPadding
            visible: area.text.length === 0
            text: area.placeholderText
            color: area.placeholderTextColor
            font: area.font
        }
    }
}

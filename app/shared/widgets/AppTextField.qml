import QtQuick
import QtQuick.Templates as T
import Ostrel

// The theme's text field: a label above, a filled box with an outline that turns accent when
// focused and danger on error, and the error text below. `revealable` adds an eye button for
// hidden text.
Column {
    id: field
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    property string label
    property string errorText
    property bool revealable: false
    property bool revealed: false
    signal accepted()

    spacing: 4
    width: 320

    function focusInput() { input.forceActiveFocus() }
    function _spokenDescription(focused: bool, password: bool): string {
        if (!password)
            return ""
        return label.length > 0 ? label : input.placeholderText
    }

    AppText {
        visible: field.label.length > 0
        // The field itself carries the label as its name.
        Accessible.ignored: true
        text: field.label
        textStyle: AppTypography.bodySmall
    }

    T.TextField {
        id: input
        width: field.width
        implicitHeight: 36
        leftPadding: 12
        rightPadding: field.revealable ? 36 : 12
        topPadding: 8
        bottomPadding: 8
        color: AppTheme.colors.text
        selectionColor: AppTheme.colors.accentSoft
        selectedTextColor: AppTheme.colors.text
        placeholderTextColor: AppTheme.colors.textMuted
        font: AppTypography.bodyMedium.font
        verticalAlignment: TextInput.AlignVCenter
        selectByMouse: true
        echoMode: field.revealable && !field.revealed ? TextInput.Password : TextInput.Normal
        Accessible.role: Accessible.EditableText
        Accessible.name: field.label.length > 0 ? field.label : input.placeholderText
        Accessible.passwordEdit: field.revealable || input.echoMode === TextInput.Password
        // Qt Quick withholds the name of a password field from screen readers (it may hold the
        // text); they read the description instead, so the label goes there too. The text field
        // overwrites the description with its placeholder when accessibility switches on, so the
        // label is put back whenever the field gains or loses the keyboard.
        Accessible.description: field._spokenDescription(input.activeFocus, Accessible.passwordEdit)
        onAccepted: field.accepted()

        // The template draws no hint of its own.
        Text {
            objectName: "placeholder"
            Accessible.ignored: true
            x: input.leftPadding
            width: input.width - input.leftPadding - input.rightPadding
            anchors.verticalCenter: parent.verticalCenter
            visible: input.text.length === 0 && input.preeditText.length === 0
            text: input.placeholderText
            textFormat: Text.PlainText
            color: input.placeholderTextColor
            font: input.font
            horizontalAlignment: input.horizontalAlignment
            elide: Text.ElideRight
        }

        background: Rectangle {
            radius: 6
            color: AppTheme.colors.surfaceRaised
            border.width: input.activeFocus ? 1.5 : 1
            border.color: field.errorText.length > 0 ? AppTheme.colors.danger
                        : input.activeFocus ? AppTheme.colors.accent : AppTheme.colors.border
        }

        Rectangle {
            visible: field.revealable
            anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
            width: 28
            height: 28
            radius: 4
            color: eye.containsMouse ? AppTheme.colors.hover : "transparent"
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: field.revealed ? "Hide password" : "Show password"
            Accessible.onPressAction: field.revealed = !field.revealed
            MaterialIcon {
                anchors.centerIn: parent
                name: field.revealed ? "visibility_off" : "visibility"
                size: 16
            }
            MouseArea {
                id: eye
                anchors.fill: parent
                hoverEnabled: true
                onClicked: field.revealed = !field.revealed
            }
        }
    }

    AppText {
        visible: field.errorText.length > 0
        width: field.width
        text: field.errorText
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.danger
        wrapMode: Text.Wrap
    }
}

import QtQuick
import Ostrel

// One permission of the role editor: a check box and the flag's label, muted while the row is
// locked by administrator. `row` is one entry of RolesNotifier.permissionRows().
Item {
    id: permission
    required property var row
    signal toggled(bool checked)

    objectName: "permissionRow-" + row.key
    implicitHeight: 28
    implicitWidth: box.width + 8 + caption.implicitWidth

    DesktopCheckbox {
        id: box
        anchors.verticalCenter: parent.verticalCenter
        value: permission.row.checked
        enabled: permission.row.enabled
        Accessible.name: permission.row.label
        onChangeRequested: checked => permission.toggled(checked)
    }
    AppText {
        id: caption
        anchors { left: box.right; leftMargin: 8; right: parent.right; verticalCenter: parent.verticalCenter }
        // The box carries the label as its name.
        Accessible.ignored: true
        text: permission.row.label
        textStyle: AppTypography.bodyMedium
        lineHeight: 1
        elide: Text.ElideRight
        color: permission.row.enabled ? AppTheme.colors.text : AppTheme.colors.textMuted
    }
    MouseArea {
        anchors.fill: caption
        enabled: permission.row.enabled
        onClicked: permission.toggled(!permission.row.checked)
    }
}

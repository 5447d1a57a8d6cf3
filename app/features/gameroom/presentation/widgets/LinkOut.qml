import QtQuick
import QtQuick.Templates as T
import Ostrel

// A link to a page outside the app: an open-in-new icon and the label.
T.AbstractButton {
    id: link
    property string label
    implicitWidth: row.implicitWidth + 8
    implicitHeight: row.implicitHeight + 6
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Link
    Accessible.name: label
    Accessible.ignored: !visible
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onSpacePressed: clicked()

    background: Rectangle {
        radius: 4
        color: link.hovered ? AppTheme.colors.hover : "transparent"
        FocusHalo { shown: link.visualFocus }
    }
    contentItem: Item {}
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon { name: "open_in_new"; size: 14; color: AppTheme.colors.textSecondary; anchors.verticalCenter: parent.verticalCenter }
        AppText { text: link.label; textStyle: AppTypography.bodySmall; color: AppTheme.colors.textSecondary }
    }
}

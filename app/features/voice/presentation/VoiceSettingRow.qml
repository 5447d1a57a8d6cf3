import QtQuick
import Ostrel

// One row of the voice settings: a title, a line under it, and the row's controls at the right.
Item {
    id: row
    property string title
    property string description
    default property alias controls: controlRow.data

    implicitHeight: Math.max(56, texts.implicitHeight + 16)
    Accessible.role: Accessible.Grouping
    Accessible.name: title
    Accessible.description: description

    Column {
        id: texts
        anchors { left: parent.left; right: controlRow.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 2
        AppText {
            width: parent.width
            text: row.title
            textStyle: AppTypography.bodyMedium
            lineHeight: 1
            elide: Text.ElideRight
        }
        AppText {
            objectName: "rowDescription"
            width: parent.width
            text: row.description
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textSecondary
            wrapMode: Text.Wrap
        }
    }
    Row {
        id: controlRow
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 10
    }
}

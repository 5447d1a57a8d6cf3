import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import Ostrel

// Searches the messages of one channel on the backend. Choosing a result only closes the dialog.
AppDialog {
    id: dialog
    property string channelId

    title: "Search Messages"
    iconName: "search"
    maxWidth: 500

    MessageSearch {
        id: search
        channelId: dialog.channelId
        onChosen: dialog.close()
    }

    onOpened: queryField.forceActiveFocus()

    ColumnLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 500 - 120
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 36
                radius: 6
                color: AppTheme.colors.surface
                border.color: queryField.activeFocus ? AppTheme.colors.focusRing : AppTheme.colors.border
                MaterialIcon {
                    id: icon
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 18
                    color: AppTheme.colors.textMuted
                }
                TextInput {
                    id: queryField
                    objectName: "searchQuery"
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Search messages"
                    Accessible.focusable: true
                    anchors.left: icon.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    color: AppTheme.colors.text
                    font: AppTypography.bodyMedium.font
                    onAccepted: search.search(text)
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: queryField.text.length === 0
                        Accessible.ignored: true
                        text: "Search..."
                        textStyle: AppTypography.bodyMedium
                        color: AppTheme.colors.textMuted
                        lineHeight: 1
                    }
                }
            }
            AppButton {
                text: "Search"
                enabled: !search.searching
                onClicked: search.search(queryField.text)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            AppSpinner {
                anchors.centerIn: parent
                visible: search.searching
            }
            AppText {
                anchors.centerIn: parent
                visible: !search.searching && (!search.hasResults || search.results.length === 0)
                text: search.hasResults ? "No results found" : "Enter a search term"
                textStyle: AppTypography.bodyMedium
                color: AppTheme.colors.textMuted
            }
            ListView {
                id: results
                anchors.fill: parent
                visible: !search.searching && search.hasResults
                clip: true
                spacing: 2
                model: search.rows
                Basic.ScrollBar.vertical: AppScrollBar {}
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    width: ListView.view.width
                    implicitHeight: rowColumn.implicitHeight + 12
                    radius: 6
                    color: rowArea.containsMouse ? AppTheme.colors.hover : "transparent"
                    Column {
                        id: rowColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        AppText {
                            width: parent.width
                            text: row.modelData.message.authorDisplayName || row.modelData.message.authorUsername || "Unknown"
                            textStyle: AppTypography.labelLarge
                            font.bold: true
                            color: AppTheme.colors.text
                            elide: Text.ElideRight
                        }
                        AppText {
                            width: parent.width
                            text: row.modelData.preview
                            textStyle: AppTypography.bodySmall
                            color: AppTheme.colors.textSecondary
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: row.modelData.search.choose(row.modelData.message)
                    }
                }
            }
        }
    }
}

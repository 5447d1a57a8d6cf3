import QtQuick
import QtQuick.Layouts
import Ostrel

// The backend's health: the overall verdict with uptime, version and online users, then one row
// per component. Opening it loads the status once; "Refresh" asks again.
//
//   ServerStatusDialog { id: status }   …   status.open()
AppDialog {
    id: dialog
    objectName: "serverStatusDialog"
    // The holder shown; the application's unless a preview sets another.
    property ServerStatusNotifier notifier: AppContainer.serverStatus
    readonly property string loadState: notifier.status
    readonly property var status: notifier.data

    title: "Server status"
    iconName: "monitor_heart"
    maxWidth: 560
    actions: [
        AppDialogAction { label: "Refresh"; onClicked: dialog.notifier.refresh() },
        AppDialogAction { label: "Close"; primary: true; onClicked: dialog.close() }
    ]

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 340

        AppSpinner {
            anchors.centerIn: parent
            visible: dialog.loadState === "loading"
        }
        ApiErrorView {
            anchors.fill: parent
            visible: dialog.loadState === "error"
            error: dialog.notifier.error
            retryable: true
            onRetryRequested: dialog.notifier.refresh()
        }
        ColumnLayout {
            anchors.fill: parent
            visible: dialog.loadState === "data"
            spacing: 8

            AppText {
                objectName: "statusHeadline"
                text: dialog.status.headline
                textStyle: AppTypography.titleLarge
                color: AppTheme.colors[dialog.status.headlineRole]
            }
            AppText {
                objectName: "statusSummary"
                text: dialog.status.summaryLine
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
            }
            AppText {
                Layout.topMargin: 12
                text: "COMPONENTS"
                textStyle: AppTypography.labelSmall
                font.weight: Font.Bold
                color: AppTheme.colors.textMuted
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 10
                model: dialog.status.components
                boundsBehavior: Flickable.StopAtBounds
                delegate: Item {
                    id: row
                    required property var modelData
                    width: ListView.view.width
                    implicitHeight: Math.max(rowIcon.implicitHeight, lines.implicitHeight)
                    MaterialIcon {
                        id: rowIcon
                        name: row.modelData.iconName
                        size: 18
                        color: AppTheme.colors[row.modelData.colorRole]
                    }
                    Column {
                        id: lines
                        anchors { left: rowIcon.right; leftMargin: 10; right: parent.right }
                        RowLayout {
                            width: parent.width
                            AppText {
                                Layout.fillWidth: true
                                text: row.modelData.label
                                textStyle: AppTypography.bodyMedium
                                elide: Text.ElideRight
                            }
                            AppText {
                                visible: text.length > 0
                                text: row.modelData.latencyLabel
                                textStyle: AppTypography.bodySmall
                                color: AppTheme.colors.textMuted
                            }
                        }
                        AppText {
                            width: parent.width
                            visible: text.length > 0
                            text: row.modelData.detail
                            textStyle: AppTypography.bodySmall
                            color: AppTheme.colors.textMuted
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}

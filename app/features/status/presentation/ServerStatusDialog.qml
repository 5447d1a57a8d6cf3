import QtQuick
import QtQuick.Layouts
import Ostrel

// The backend's health: the overall verdict with uptime, version and online users, then one row
// per component. The status is first asked for when the dialog first opens (not when a menu that
// offers it is built); "Refresh" asks again.
//
//   ServerStatusDialog { id: status }   …   status.open()
AppDialog {
    id: dialog
    objectName: "serverStatusDialog"
    // The holder shown: a preview may set one; else the application's, taken on the first opening.
    property ServerStatusNotifier notifier: null
    readonly property string loadState: notifier ? notifier.status : "loading"
    readonly property var status: notifier ? notifier.data
                                           : ({ headline: "", headlineRole: "textMuted", summaryLine: "", components: [] })

    onAboutToShow: {
        if (!dialog.notifier)
            dialog.notifier = AppContainer.serverStatus
    }

    title: "Server status"
    iconName: "monitor_heart"
    maxWidth: 560
    actions: [
        AppDialogAction { label: "Refresh"; onClicked: if (dialog.notifier) dialog.notifier.refresh() },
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
            error: dialog.notifier ? dialog.notifier.error : undefined
            retryable: true
            onRetryRequested: if (dialog.notifier) dialog.notifier.refresh()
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

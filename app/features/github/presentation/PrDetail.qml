pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ostrel

// One pull request: its title and refs, the changed files, and the review bar.
Item {
    id: detail
    property string owner
    property string repo
    property string channelId
    property var pull: null
    property GithubFetch files: null

    Component.onCompleted: detail.files = GithubModule.watchPullRequestFiles(detail.owner, detail.repo, detail.pull.number)
    Component.onDestruction: GithubModule.release(detail.files)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: headerColumn.implicitHeight + 20
            color: AppTheme.colors.bg
            Column {
                id: headerColumn
                x: 16
                y: 10
                width: parent.width - 32
                spacing: 2
                AppText {
                    objectName: "prTitle"
                    width: parent.width
                    text: detail.pull ? detail.pull.title : ""
                    textStyle: AppTypography.titleMedium
                    wrapMode: Text.Wrap
                }
                ForgeLabel {
                    width: parent.width
                    text: detail.pull ? "#" + detail.pull.number + " opened by " + detail.pull.login + " · "
                                        + detail.pull.headRef + " → " + detail.pull.baseRef : ""
                    size: 12
                    color: AppTheme.colors.textMuted
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.colors.border }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            AppSpinner {
                anchors.centerIn: parent
                visible: !detail.files || detail.files.status === "loading"
                size: 24
            }
            PrEmptyState {
                anchors.centerIn: parent
                visible: !!detail.files && detail.files.status === "error"
                iconName: "cloud_off"
                title: "Could not load the diff"
                message: "GitHub did not return the changed files."
            }
            DiffViewer {
                anchors.fill: parent
                visible: !!detail.files && detail.files.status === "data"
                files: detail.files && detail.files.status === "data" ? detail.files.value : []
            }
        }

        PrReviewActions {
            Layout.fillWidth: true
            owner: detail.owner
            repo: detail.repo
            pull: detail.pull
            channelId: detail.channelId
        }
    }
}

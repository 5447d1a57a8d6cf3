pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ostrel

// The pull request screen once a repository is known: header, then the list and the detail.
FocusRegion {
    id: view
    property string owner
    property string repo
    property string channelId
    property string displayName
    property int selectedNumber: -1
    signal selected(int number)

    property GithubFetch pulls: null
    readonly property var list: view.pulls && view.pulls.status === "data" ? view.pulls.value : []
    readonly property int selectedIndex: {
        for (let i = 0; i < view.list.length; ++i) {
            if (view.list[i].number === view.selectedNumber)
                return i
        }
        return view.list.length > 0 ? 0 : -1
    }
    readonly property var selectedPull: view.selectedIndex >= 0 ? view.list[view.selectedIndex] : null
    readonly property int shownNumber: view.selectedPull ? view.selectedPull.number : -1

    regionName: "Pull requests"
    Component.onCompleted: view.pulls = GithubModule.watchPullRequests(view.owner, view.repo)
    Component.onDestruction: GithubModule.release(view.pulls)
    // The detail is built anew for each pull request: its comment, summary and opened files go.
    onShownNumberChanged: {
        detail.active = false
        detail.active = view.shownNumber >= 0
    }

    Rectangle {
        id: header
        width: parent.width
        height: 40
        color: AppTheme.colors.bg
        RowLayout {
            anchors { fill: parent; leftMargin: 16; rightMargin: 8 }
            spacing: 8
            MaterialIcon { name: "merge_type"; size: 18; color: AppTheme.colors.textSecondary }
            AppText { text: "Pull requests"; textStyle: AppTypography.titleSmall }
            ForgeLabel {
                Layout.fillWidth: true
                text: view.displayName
                size: 12
                color: AppTheme.colors.textMuted
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            AppButton {
                id: refresh
                objectName: "refreshPulls"
                kind: "text"
                iconName: "refresh"
                text: ""
                Accessible.name: "Refresh"
                onClicked: GithubModule.invalidatePullRequests(view.owner, view.repo)
                AppToolTip { text: "Refresh"; visible: refresh.hovered }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.colors.border }
    }

    Item {
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        AppSpinner {
            anchors.centerIn: parent
            visible: !view.pulls || (view.pulls.status === "loading" && view.list.length === 0)
            size: 24
        }
        PrEmptyState {
            anchors.centerIn: parent
            visible: !!view.pulls && view.pulls.status === "error"
            iconName: "cloud_off"
            title: "Could not load pull requests"
            message: "GitHub did not answer. Try refreshing in a moment."
        }
        PrEmptyState {
            anchors.centerIn: parent
            visible: !!view.pulls && view.pulls.status === "data" && view.list.length === 0
            iconName: "check_circle"
            title: "No open pull requests"
            message: "Nothing is waiting on review right now."
        }
        Row {
            anchors.fill: parent
            visible: view.list.length > 0 && !(view.pulls && view.pulls.status === "error")
            PrList {
                id: prList
                width: 240
                height: parent.height
                pulls: view.list
                selectedIndex: view.selectedIndex
                onPicked: (number) => view.selected(number)
            }
            Rectangle { width: 1; height: parent.height; color: AppTheme.colors.border }
            Loader {
                id: detail
                width: parent.width - 241
                height: parent.height
                active: false
                sourceComponent: PrDetail {
                    owner: view.owner
                    repo: view.repo
                    channelId: view.channelId
                    pull: view.selectedPull
                }
            }
        }
    }
}

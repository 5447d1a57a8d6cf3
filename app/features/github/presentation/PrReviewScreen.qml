pragma ComponentBehavior: Bound

import QtQuick
import Ostrel

// The pull requests of the repository bound to a server: the list beside the selected one's diff
// and review bar. The selection survives refreshes of the list, not leaving the screen.
Rectangle {
    id: screen
    property string serverId
    // None until the user picks one; the first of the list is shown meanwhile.
    property int selectedNumber: -1
    property GithubFetch binding: null
    readonly property bool bound: screen.binding !== null && screen.binding.status === "data"
        && screen.binding.value.owner !== undefined

    color: AppTheme.colors.bg
    Accessible.role: Accessible.Pane
    Accessible.name: "Pull requests"

    Component.onCompleted: screen.binding = GithubModule.watchRepoBinding(screen.serverId)
    Component.onDestruction: GithubModule.release(screen.binding)

    AppSpinner {
        anchors.centerIn: parent
        visible: !screen.binding || screen.binding.status === "loading"
        size: 24
    }
    PrEmptyState {
        anchors.centerIn: parent
        visible: !!screen.binding && screen.binding.status === "error"
        iconName: "cloud_off"
        title: "Could not load this server’s repository"
        message: "Check that your GitHub account is still connected."
    }
    PrEmptyState {
        anchors.centerIn: parent
        visible: !!screen.binding && screen.binding.status === "data" && !screen.bound
        iconName: "link_off"
        title: "No repository bound"
        message: "Bind this server to a repository in server settings to review pull requests here."
    }
    Loader {
        anchors.fill: parent
        active: screen.bound
        sourceComponent: PrBoundView {
            owner: screen.binding.value.owner
            repo: screen.binding.value.name
            channelId: screen.binding.value.channelId
            displayName: screen.binding.value.displayName
            selectedNumber: screen.selectedNumber
            onSelected: (number) => screen.selectedNumber = number
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ostrel

// The repositories bound to a server, each with a re-sync button and a warning when branch events
// are missing. Several bindings may re-sync at once.
ColumnLayout {
    id: panel
    property string serverId
    property bool loading: false
    property bool failed: false
    property var bindings: []
    property var busyIds: ({})

    spacing: 8
    // Whoever shows the panel calls load() each time it is shown.

    function load() {
        panel.loading = true
        panel.failed = false
        GithubModule.loadBindings(panel.serverId).then(result => {
            panel.loading = false
            if (result.ok)
                panel.bindings = result.value
            else
                panel.failed = true
        })
    }
    function setBusy(id, on) {
        const next = Object.assign({}, panel.busyIds)
        if (on)
            next[id] = true
        else
            delete next[id]
        panel.busyIds = next
    }
    function resync(id) {
        panel.setBusy(id, true)
        GithubModule.resync(id).then(result => {
            panel.setBusy(id, false)
            const text = result.ok ? result.value : GithubModule.resyncErrorText(result.error)
            AppOverlay.showToast(panel, text, ToastKind.Info)
            panel.load()
        })
    }

    AppSpinner { visible: panel.loading; size: 20; Layout.alignment: Qt.AlignHCenter }

    RowLayout {
        visible: !panel.loading && panel.failed
        Layout.fillWidth: true
        ForgeLabel {
            Layout.fillWidth: true
            text: "Could not load repository bindings."
            size: 12
            color: AppTheme.colors.danger
        }
        AppButton { kind: "outlined"; text: "Retry"; onClicked: panel.load() }
    }

    ForgeLabel {
        visible: !panel.loading && !panel.failed && panel.bindings.length === 0
        Layout.fillWidth: true
        text: "No repository is linked to this server yet. Create a server from a repository to get commit, pull request and branch channels."
        size: 12
        color: AppTheme.colors.textSecondary
    }

    Repeater {
        model: panel.loading || panel.failed ? [] : panel.bindings
        delegate: Rectangle {
            id: card
            required property var modelData
            readonly property bool resyncing: panel.busyIds[card.modelData.id] === true
            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight + 16
            radius: 8
            color: AppTheme.colors.surface
            border.color: AppTheme.colors.border
            Accessible.role: Accessible.Grouping
            Accessible.name: card.modelData.repo

            ColumnLayout {
                id: cardColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8; leftMargin: 12 }
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    MaterialIcon { name: "folder"; size: 18; color: AppTheme.colors.accent }
                    AppText {
                        Layout.fillWidth: true
                        text: card.modelData.repo
                        textStyle: AppTypography.bodyMedium
                        elide: Text.ElideRight
                    }
                    AppButton {
                        visible: !card.resyncing
                        kind: "text"
                        text: "Re-sync"
                        Accessible.name: "Re-sync " + card.modelData.repo
                        onClicked: panel.resync(card.modelData.id)
                    }
                    AppSpinner { visible: card.resyncing; size: 14 }
                }
                RowLayout {
                    visible: card.modelData.warn
                    Layout.fillWidth: true
                    spacing: 6
                    MaterialIcon { name: "warning"; size: 14; color: AppTheme.colors.statusIdle }
                    ForgeLabel {
                        Layout.fillWidth: true
                        text: "Branch channels are not set up for this repository. Re-sync to enable them."
                        size: 11.5
                        color: AppTheme.colors.textSecondary
                    }
                }
            }
        }
    }
}

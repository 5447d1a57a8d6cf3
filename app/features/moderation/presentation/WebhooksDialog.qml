import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// A server's webhooks: how to call one, the list, and making a new one whose URL is shown once.
AppDialog {
    id: dialog
    property string serverId
    property WebhooksNotifier webhooks: null
    property ServerSession session: AppContainer.serverSession

    readonly property string loadStatus: webhooks ? webhooks.status : "loading"
    readonly property var list: webhooks ? webhooks.webhooks : []
    // The server's tree, so that channel names follow renames.
    // What each row draws and does; a row reads nothing of the dialog but this.
    readonly property var entries: list.map(webhook => ({
        webhook: webhook,
        channelLabel: () => dialog.channelLabel(webhook.channelId),
        remove: () => dialog.remove(webhook)
    }))
    readonly property ChannelsNotifier tree: session && serverId.length > 0 ? session.channels(serverId) : null

    objectName: "webhooksDialog"
    title: "Bots & webhooks"
    iconName: "smart_toy"
    maxWidth: 560
    onAboutToShow: {
        // Without a server id the holder is handed in (previews).
        if (dialog.serverId.length === 0)
            return
        const known = ModerationModule.webhooks(dialog.serverId)
        if (known === dialog.webhooks && known)
            known.refresh()
        dialog.webhooks = known
    }
    onOpened: snippet.focusText()

    function channelLabel(channelId) {
        if (dialog.tree)
            dialog.tree.categories // re-evaluated when the tree changes
        return ModerationModule.webhookChannelLabel(dialog.serverId, channelId)
    }

    function create() {
        const targets = ModerationModule.webhookTargets(dialog.serverId)
        if (targets.length === 0) {
            AppOverlay.showToast(dialog, "This server has no text channels", ToastKind.Error)
            return
        }
        newWebhook.channels = targets
        newWebhook.open()
    }
    function confirmCreate(channelId, name) {
        ModerationModule.createWebhookFromView(dialog.serverId, channelId, name).then(result => {
            if (!result.ok) {
                AppOverlay.showToast(dialog, FriendlyErrors.friendlyApiError(result.error, "Could not create that webhook."),
                                     ToastKind.Error)
                return
            }
            urlDialog.url = result.value.url
            urlDialog.open()
        })
    }
    function remove(webhook) {
        AppOverlay.showConfirmDialog(dialog, "Delete " + webhook.name + "?", "Anything posting to its URL stops working.",
                                     "Delete")
            .then(confirmed => {
                if (!confirmed)
                    return
                ModerationModule.deleteWebhookFromView(dialog.serverId, webhook.id).then(result => {
                    if (!result.ok)
                        AppOverlay.showToast(dialog, FriendlyErrors.friendlyApiError(result.error, "Could not delete that webhook."),
                                             ToastKind.Error)
                })
            })
    }

    AppText {
        Layout.fillWidth: true
        text: "A webhook is a URL that posts into one channel under its own name. POST it JSON and the message appears."
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.textSecondary
        wrapMode: Text.Wrap
    }
    UsageSnippet {
        id: snippet
        Layout.fillWidth: true
    }
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 360 - snippet.implicitHeight - 60

        AppSpinner {
            anchors.centerIn: parent
            visible: dialog.loadStatus === "loading" && dialog.list.length === 0
        }
        ApiErrorView {
            anchors.fill: parent
            visible: dialog.loadStatus === "error"
            error: dialog.webhooks ? dialog.webhooks.error : undefined
            retryable: true
            onRetryRequested: if (dialog.webhooks) dialog.webhooks.refresh()
        }
        AppText {
            objectName: "noWebhooks"
            anchors.centerIn: parent
            visible: dialog.loadStatus === "data" && dialog.list.length === 0
            text: "No webhooks yet."
            textStyle: AppTypography.bodyMedium
            color: AppTheme.colors.textMuted
        }
        Flickable {
            id: scroller
            anchors.fill: parent
            visible: dialog.loadStatus !== "error" && dialog.list.length > 0
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: AppScrollBar {}

            Column {
                id: rows
                width: scroller.width
                Repeater {
                    model: dialog.entries
                    delegate: WebhookRow {
                        required property var modelData
                        width: parent ? parent.width : 0
                        webhook: modelData.webhook
                        channelLabel: modelData.channelLabel()
                        onDeleteRequested: modelData.remove()
                    }
                }
            }
        }
    }

    actions: [
        AppDialogAction {
            objectName: "newWebhookAction"
            label: "New webhook"
            onClicked: dialog.create()
        },
        AppDialogAction {
            label: "Close"
            primary: true
            onClicked: dialog.close()
        }
    ]

    NewWebhookDialog {
        id: newWebhook
        onConfirmed: (channelId, name) => dialog.confirmCreate(channelId, name)
    }
    WebhookUrlDialog {
        id: urlDialog
    }
}

import QtQuick
import QtQuick.Layouts
import Ostrel

// Asks before deleting a channel.
AppDialog {
    id: dialog
    property ServerSession session: AppContainer.serverSession
    property string channelId
    property string channelName

    title: "Delete Channel"
    maxWidth: 420

    function openFor(channel) {
        dialog.channelId = channel.id
        dialog.channelName = channel.name
        dialog.open()
    }

    AppText {
        Layout.fillWidth: true
        text: ChannelRules.deleteQuestion(dialog.channelName)
        textStyle: AppTypography.bodyMedium
        wrapMode: Text.Wrap
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            label: "Delete"
            destructive: true
            onClicked: {
                if (dialog.session)
                    dialog.session.deleteChannelFromView(dialog.channelId)
                dialog.close()
            }
        }
    ]
}

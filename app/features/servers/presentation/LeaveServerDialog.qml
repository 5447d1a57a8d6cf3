import QtQuick
import QtQuick.Layouts
import Ostrel

// Asks before leaving a server, or deleting it for its owner; afterwards the app goes home.
AppDialog {
    id: dialog
    property ServerSession session: AppContainer.serverSession
    property string serverId
    property string serverName
    property bool owner: false

    readonly property string verb: ServerRules.leaveVerb(owner)
    title: verb + " Server"
    maxWidth: 420

    function confirm() {
        dialog.close()
        const session = dialog.session
        if (!session)
            return
        const done = dialog.owner ? session.deleteServerFromView(dialog.serverId)
                                  : session.servers.leaveServerFromView(dialog.serverId)
        // A failure is not reported and does not navigate.
        done.then(result => {
            if (!result.ok)
                return
            if (session.selectedServerId === dialog.serverId)
                session.selectedServerId = ""
            AppContainer.router.go("/home")
        })
    }

    AppText {
        Layout.fillWidth: true
        text: ServerRules.leaveQuestion(dialog.owner, dialog.serverName)
        textStyle: AppTypography.bodyMedium
        wrapMode: Text.Wrap
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            objectName: "confirmButton"
            label: dialog.verb
            destructive: true
            onClicked: dialog.confirm()
        }
    ]
}

import QtQuick
import QtQuick.Layouts
import Ostrel

// Adding a server: a choice page (join, or create from a template) and a join page with the invite
// code. The dialog resizes smoothly between the two.
AppDialog {
    id: dialog
    objectName: "addServerDialog"
    property ServerSession session: AppContainer.serverSession
    property bool showingJoin: false
    // A server was created through this dialog (which has closed).
    signal serverCreated(string serverId)

    title: showingJoin ? "Join a Server" : "Add a Server"
    maxWidth: 460
    submitAction: null
    Behavior on implicitHeight {
        enabled: dialog.visible
        NumberAnimation { duration: Motion.duration > 0 ? 200 : 0; easing.type: Easing.InOutQuad }
    }

    onAboutToShow: {
        dialog.showingJoin = false
        choice.clear()
        join.clear()
    }

    AddServerChoiceContent {
        id: choice
        Layout.fillWidth: true
        visible: !dialog.showingJoin
        session: dialog.session
        onJoinRequested: {
            dialog.showingJoin = true
            join.focusField()
        }
        onCreated: serverId => {
            dialog.close()
            dialog.serverCreated(serverId)
        }
    }
    JoinServerContent {
        id: join
        Layout.fillWidth: true
        visible: dialog.showingJoin
        session: dialog.session
        onBackRequested: {
            dialog.showingJoin = false
            choice.focusField()
        }
        onJoined: dialog.close()
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            objectName: "createServerButton"
            visible: !dialog.showingJoin
            label: "Create Server"
            primary: true
            busy: choice.creating
            onClicked: choice.create()
        },
        AppDialogAction {
            objectName: "joinServerButton"
            visible: dialog.showingJoin
            label: join.joining ? "Joining..." : "Join Server"
            primary: true
            enabled: !join.joining
            onClicked: join.join()
        }
    ]
}

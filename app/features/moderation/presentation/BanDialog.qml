import QtQuick
import QtQuick.Layouts
import Ostrel

// Asks before banning a member, with an optional reason. "Ban" closes the dialog first, then acts.
AppDialog {
    id: dialog
    property string memberName
    // Called with the reason as typed when the user bans; not called otherwise.
    property var whenBanned: null
    property alias reason: reasonField.text

    objectName: "banDialog"
    title: "Ban member?"
    iconName: "remove_moderator"
    maxWidth: 420
    onAboutToShow: {
        reasonField.text = ""
        reasonField.focusInput()
    }

    function confirm() {
        const ban = dialog.whenBanned
        const reason = reasonField.text
        dialog.whenBanned = null
        dialog.close()
        if (typeof ban === "function")
            ban(reason)
    }

    AppText {
        Layout.fillWidth: true
        text: dialog.memberName + " will not be able to rejoin."
        textStyle: AppTypography.bodyMedium
        wrapMode: Text.Wrap
    }
    AppTextField {
        id: reasonField
        objectName: "banReason"
        Layout.fillWidth: true
        label: "Reason (optional)"
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            objectName: "banAction"
            label: "Ban"
            destructive: true
            onClicked: dialog.confirm()
        }
    ]
}

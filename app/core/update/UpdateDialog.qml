import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ostrel

// Offers a newer version: idle (what is offered, "Later" or "Update now"), downloading (progress,
// "Cancel") or failed (the error, "Later" or "Try again"). A click outside does not dismiss it.
AppDialog {
    id: dialog
    objectName: "updateDialog"
    // The update on offer: an UpdateDialogState, or a stand-in with its properties and operations.
    property var offer: null
    readonly property string phase: offer ? offer.phase : "idle"

    title: "Update available"
    iconName: "rocket_launch"
    maxWidth: 460
    closePolicy: T.Popup.CloseOnEscape
    submitAction: phase === "downloading" ? null : () => dialog.offer.start()

    onOpened: primaryButton.forceActiveFocus()

    AppText {
        objectName: "updateHeadline"
        Layout.fillWidth: true
        text: dialog.offer ? dialog.offer.headline : ""
        textStyle: AppTypography.titleSmall
    }
    AppText {
        objectName: "updateText"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: dialog.phase === "downloading"
              ? "Downloading the update. Ostrel will restart to finish installing."
              : "Version " + (dialog.offer ? dialog.offer.installedVersion : "")
                + " is currently installed. Updating takes a few seconds and restarts the app."
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.textSecondary
    }
    RowLayout {
        visible: dialog.phase === "downloading"
        Layout.fillWidth: true
        spacing: 10
        Rectangle {
            objectName: "updateProgressBar"
            Layout.fillWidth: true
            implicitHeight: 8
            radius: 4
            color: AppTheme.colors.surfaceHigh
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Download progress"
            Accessible.description: percent.text
            Rectangle {
                width: parent.width * Math.max(0, dialog.offer ? dialog.offer.progress : 0)
                height: parent.height
                radius: 4
                color: AppTheme.colors.accent
            }
        }
        AppText {
            id: percent
            objectName: "updatePercent"
            text: dialog.offer && dialog.offer.percentText !== "" ? dialog.offer.percentText : "0%"
            textStyle: AppTypography.labelMedium
        }
    }
    RowLayout {
        objectName: "updateErrorRow"
        visible: dialog.phase === "failed"
        Layout.fillWidth: true
        spacing: 8
        Accessible.role: Accessible.AlertMessage
        Accessible.name: dialog.offer ? dialog.offer.errorText : ""
        MaterialIcon {
            name: "error"
            size: 16
            color: AppTheme.colors.danger
        }
        AppText {
            objectName: "updateError"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: dialog.offer ? dialog.offer.errorText : ""
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.danger
            Accessible.ignored: true
        }
    }

    actions: [
        AppDialogAction {
            objectName: "updateLater"
            visible: dialog.phase !== "downloading"
            label: "Later"
            onClicked: dialog.close()
        },
        AppDialogAction {
            id: primaryButton
            objectName: "updatePrimary"
            label: dialog.phase === "downloading" ? "Cancel" : (dialog.phase === "failed" ? "Try again" : "Update now")
            primary: dialog.phase !== "downloading"
            onClicked: {
                if (dialog.phase === "downloading") {
                    dialog.offer.cancel()
                    dialog.close()
                } else {
                    dialog.offer.start()
                }
            }
        }
    ]
}

import QtQuick
import Ostrel

// The window overlay in use, for looking at both themes: a toast of each kind and a confirmation.
Rectangle {
    id: gallery
    color: AppTheme.colors.bg

    AppText {
        x: 24
        y: 24
        text: "Page beneath the overlay"
        textStyle: AppTypography.titleLarge
    }

    WindowOverlay {
        anchors.fill: parent
    }

    // Once the page is in its window, which is where toasts and dialogs go.
    Timer {
        interval: 1
        running: true
        onTriggered: {
            AppOverlay.showToast(gallery, "Invite link copied", ToastKind.Info, 600000)
            AppOverlay.showToast(gallery, "Profile saved", ToastKind.Success, 600000)
            AppOverlay.showToast(gallery, "Could not delete that role. The server did not answer in time.",
                                 ToastKind.Error, 600000)
            AppOverlay.showConfirmDialog(gallery, "Delete Moderators?",
                                         "Members with this role fall back to the default role.", "Delete")
        }
    }
}

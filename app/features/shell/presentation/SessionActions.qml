pragma Singleton
import QtQuick
import Ostrel

// What any pane may offer about the sign-in session itself.
QtObject {
    // Asks first, then signs out; the router then shows the sign-in page.
    function confirmLogOut(context: QtObject) {
        AppOverlay.showConfirmDialog(context, "Log out?", "You will need to sign in again to use Ostrel.", "Log out")
            .then(confirmed => {
                if (confirmed)
                    AppContainer.auth.submitLogout()
            })
    }
}

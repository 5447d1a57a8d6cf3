import QtQuick
import Ostrel

// The root view. Every page is wrapped, from the outside: the theme's canvas (animations follow
// "a11y.reduced_motion" through Motion), the shortcut layer, the window frame, then the page. Over
// all of it lies the window's overlay, where toasts and confirmations appear.
Rectangle {
    id: app
    // The page the router shows; an empty box while it shows none.
    property Component page: null

    color: AppTheme.colors.bg

    GlobalShortcuts {
        anchors.fill: parent

        WindowTitleBar {
            anchors.fill: parent

            Loader {
                anchors.fill: parent
                sourceComponent: app.page
            }
        }
    }

    WindowOverlay {
        anchors.fill: parent
    }
}

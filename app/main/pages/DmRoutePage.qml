import QtQuick
import Ostrel

// Keyed by the route: another conversation is another page.
DmPage {
    pageKey: AppContainer.router.route.key
}

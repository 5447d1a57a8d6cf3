import QtQuick
import Ostrel

// Keyed by the route: another channel is another page.
ChannelPage {
    pageKey: AppContainer.router.route.key
}

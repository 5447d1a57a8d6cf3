import QtQuick
import Ostrel

// A server's pull requests; the route's key is "pulls-" followed by the server id.
PrReviewScreen {
    serverId: AppContainer.router.route.key.substring(6)
}

import QtQuick
import QtTest
import Ostrel

// The toast overlay over the real toast queue: a click dismisses at once, the close button after
// the leave animation, and the bell's badge follows the store.
Item {
    id: root
    width: 800
    height: 600

    NotificationToastOverlay {
        id: overlay
        anchors.fill: parent
    }
    NotificationBell {
        id: bell
    }

    TestCase {
        name: "NotificationToasts"
        when: windowShown

        function cards() {
            const found = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.notificationId !== undefined && child.away !== undefined)
                        found.push(child)
                    walk(child)
                }
            }
            walk(overlay)
            return found
        }

        function cleanup() {
            while (AppContainer.toastQueue.count > 0)
                AppContainer.toastQueue.dismiss(cards()[0].notificationId)
        }

        function test_click_dismisses_at_once_and_stays() {
            const before = AppContainer.router.location
            AppContainer.notifications.showToast("Reminder: stand-up")
            compare(AppContainer.toastQueue.count, 1)
            tryCompare(cards(), "length", 1)
            const card = cards()[0]
            tryCompare(card, "away", 0)
            mouseClick(card, 40, card.height / 2)
            compare(AppContainer.toastQueue.count, 0)
            compare(AppContainer.router.location, before) // a system toast goes nowhere
        }

        function test_close_button_leaves_then_dismisses() {
            AppContainer.notifications.showToast("one")
            tryCompare(cards(), "length", 1)
            const card = cards()[0]
            tryCompare(card, "away", 0)
            const close = findChild(card, "toastClose")
            verify(close)
            mouseClick(close)
            verify(AppContainer.toastQueue.count === 1 || Motion.animationsDisabled)
            tryCompare(AppContainer.toastQueue, "count", 0)
        }

        function test_queue_shows_four() {
            for (let i = 0; i < 5; ++i)
                AppContainer.notifications.showToast("t" + i)
            compare(AppContainer.toastQueue.count, 4)
            tryCompare(cards(), "length", 4)
        }

        function test_badge_hidden_without_unread() {
            compare(bell.count, 0)
            verify(!findChild(bell, "notificationBadge").visible)
            bell.count = 120
            verify(findChild(bell, "notificationBadge").visible)
        }
    }
}

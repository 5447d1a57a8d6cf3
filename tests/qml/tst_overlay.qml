import QtQuick
import QtTest
import Ostrel

// Confirmations and toasts raised through AppOverlay into the window's overlay.
Item {
    id: root
    width: 900
    height: 640

    Item {
        id: page
        anchors.fill: parent
    }
    WindowOverlay {
        id: host
        anchors.fill: parent
    }
    Component {
        id: loose
        Item {}
    }

    TestCase {
        name: "Confirmation"
        when: windowShown

        function ask() {
            const result = { answer: undefined, count: 0 }
            AppOverlay.showConfirmDialog(page, "Delete role?", "Members with this role fall back to the default role.",
                                         "Delete").then(a => { result.answer = a; result.count += 1 })
            compare(host.dialogs.length, 1)
            const dialog = host.dialogs[0]
            tryVerify(() => dialog.opened)
            return [result, dialog]
        }

        function test_answer_data() {
            return [
                { tag: "Enter confirms", expected: true, act: dialog => keyClick(Qt.Key_Return) },
                { tag: "keypad Enter confirms", expected: true, act: dialog => keyClick(Qt.Key_Enter) },
                { tag: "confirm button", expected: true,
                  act: dialog => mouseClick(findChild(dialog.parent, "confirmAction")) },
                { tag: "Cancel button", expected: false,
                  act: dialog => mouseClick(findChild(dialog.parent, "cancelAction")) },
                { tag: "close button", expected: false,
                  act: dialog => mouseClick(findChild(dialog.parent, "closeButton")) },
                { tag: "Escape", expected: false, act: dialog => keyClick(Qt.Key_Escape) }
            ]
        }
        function test_answer(data) {
            const [result, dialog] = ask()
            compare(dialog.title, "Delete role?")
            data.act(dialog)
            tryVerify(() => result.answer !== undefined)
            compare(result.answer, data.expected)
            tryVerify(() => host.dialogs.length === 0)
            // The promise settles once, whatever else happens while the dialog goes.
            wait(0)
            compare(result.count, 1)
        }

        function test_withoutOverlayAnswersFalse() {
            const orphan = createTemporaryObject(loose, null)
            const result = { answer: undefined }
            AppOverlay.showConfirmDialog(orphan, "t", "m", "Delete").then(a => result.answer = a)
            compare(host.dialogs.length, 0)
            tryVerify(() => result.answer !== undefined)
            compare(result.answer, false)
        }
    }

    TestCase {
        name: "Toast"
        when: windowShown

        function test_placement() {
            verify(AppOverlay.showToast(page, "Copied", ToastKind.Success, 60000))
            compare(host.toasts.length, 1)
            const toast = host.toasts[0]
            tryVerify(() => toast.opened)
            compare(toast.width, 320)
            compare(toast.x, root.width - 320 - 16)
            compare(toast.y, 52)
            compare(toast.kind, ToastKind.Success)
            compare(toast.duration, 60000)
            // The cross takes it away before its time.
            mouseClick(findChild(toast.parent, "toastClose"))
            tryVerify(() => host.toasts.length === 0)
        }

        function test_defaults() {
            verify(AppOverlay.showToast(page, "Hello"))
            const toast = host.toasts[0]
            compare(toast.kind, ToastKind.Info)
            compare(toast.duration, 4000)
            toast.close()
            tryVerify(() => host.toasts.length === 0)
        }

        function test_twoInQuickSuccessionLiveOnTheirOwn() {
            verify(AppOverlay.showToast(page, "first", ToastKind.Info, 150))
            verify(AppOverlay.showToast(page, "second", ToastKind.Error, 2500))
            compare(host.toasts.length, 2)
            const [first, second] = host.toasts
            tryVerify(() => first.opened && second.opened)
            // Both on screen, the second below the first rather than hidden under it.
            verify(second.y > first.y)
            tryVerify(() => host.toasts.length === 1)
            compare(host.toasts[0], second)
            verify(second.opened)
            tryVerify(() => host.toasts.length === 0, 6000)
        }

        function test_skippedWithoutOverlay() {
            const orphan = createTemporaryObject(loose, null)
            verify(!AppOverlay.showToast(orphan, "nowhere"))
            compare(host.toasts.length, 0)
        }
    }
}

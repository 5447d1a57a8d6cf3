import QtQuick
import QtTest
import Ostrel

// The game room on fixed answers: the wide and narrow layouts around the 1100 boundary, keyboard use
// of the roster, and the Steam dialog's states and focus.
Item {
    id: root
    width: 1300
    height: 800

    readonly property var roster: ({
        players: [
            { user_id: "u1", username: "mira", persona_name: "Mira", status: "in_cs2", premier: 18543,
              faceit: { level: 10, elo: 2400 }, leetify_rating: 1.2, headline: { kd: 1.31, hs_pct: 52, winrate_pct: 55 } },
            { user_id: "u2", username: "jonas", status: "online", premier: 850 },
            { user_id: "u3", username: "dave", status: "offline" }
        ],
        member_count: 5, linked_count: 3, sources_available: { steam: true, faceit: false }
    })
    readonly property var details: ({
        u1: { player: { user_id: "u1", username: "mira", persona_name: "Mira", status: "in_cs2" } },
        u2: { player: { user_id: "u2", username: "jonas", status: "online" } }
    })

    Component {
        id: roomComponent
        GameRoomView { serverId: "s"; channelId: "g"; fixedRoster: root.roster; fixedDetails: root.details }
    }
    Component {
        id: steamComponent
        SteamConnectScreen {}
    }
    Component {
        id: opener
        AppButton { text: "Opener" }
    }

    TestCase {
        name: "GameRoomView"
        when: windowShown

        function room(width) {
            const view = createTemporaryObject(roomComponent, root, { width: width, height: 800 })
            tryVerify(() => view.roster !== null && view.roster.status === "data")
            // Laid out, and the opening focus already placed.
            waitForRendering(view)
            tryVerify(() => findChild(view, "playerRow-u3").y > findChild(view, "playerRow-u2").y)
            return view
        }
        function row(view, userId) { return findChild(view, "playerRow-" + userId) }

        function test_layout_data() {
            return [
                { tag: "narrow", width: 1099, rosterShown: false, back: true, paneWidth: 1099 },
                { tag: "wide", width: 1100, rosterShown: true, back: false, paneWidth: 440 }
            ]
        }
        function test_layout(data) {
            const view = room(data.width)
            const rosterArea = findChild(view, "rosterArea")
            const pane = findChild(view, "playerDetail")
            verify(rosterArea.visible)
            verify(!pane.visible)
            mouseClick(row(view, "u2"))
            compare(view.selectedUserId, "u2")
            compare(pane.visible, true)
            compare(rosterArea.visible, data.rosterShown)
            compare(pane.width, data.paneWidth)
            tryCompare(pane, "status", "data")
            compare(findChild(pane, "detailName").text, "jonas")
            compare(findChild(pane, "backButton").visible, data.back)
            compare(row(view, "u2").selected, data.rosterShown)
            if (data.back) {
                mouseClick(findChild(pane, "backButton"))
                compare(view.selectedUserId, "")
                verify(rosterArea.visible)
            }
        }

        function test_roster_reads_ranks_and_notices() {
            const view = room(1300)
            compare(findChild(view, "linkedCount").text, "3 of 5 members linked")
            // Roster order from the answer, the live pill from the status, the signed-out user offered a link.
            compare(findChild(row(view, "u1"), "livePill").visible, true)
            compare(findChild(row(view, "u1"), "livePill").text, "In CS2")
            compare(findChild(row(view, "u2"), "livePill").visible, false)
            verify(findChild(view, "linkSteamButton").visible)
            verify(row(view, "u1").Accessible.name.indexOf("Premier 18,543") >= 0)
        }

        function test_keyboard_walks_and_opens_rows() {
            const view = room(900)
            row(view, "u1").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            verify(row(view, "u2").activeFocus)
            keyClick(Qt.Key_Down)
            verify(row(view, "u3").activeFocus)
            keyClick(Qt.Key_Up)
            verify(row(view, "u2").activeFocus)
            keyClick(Qt.Key_Return)
            compare(view.selectedUserId, "u2")
            const pane = findChild(view, "playerDetail")
            pane.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(view.selectedUserId, "")
        }

        function test_steam_dialog_states_data() {
            return [
                { tag: "not linked", state: {}, shown: ["notConnectedView", "signInButton", "linkAccountButton"],
                  hidden: ["connectedView", "timedOutText", "copySignInLink"], signIn: "Sign in through Steam" },
                { tag: "waiting", state: { waiting: true }, shown: ["notConnectedView"], hidden: ["timedOutText", "copySignInLink"],
                  signIn: "Waiting for Steam sign-in…" },
                { tag: "browser failed", state: { waiting: true, browserFailed: true, signInUrl: "http://x.test/login" },
                  shown: ["copySignInLink"], hidden: ["timedOutText"], signIn: "Waiting for Steam sign-in…" },
                { tag: "timed out", state: { timedOut: true }, shown: ["timedOutText", "retryButton"], hidden: ["copySignInLink"],
                  signIn: "Sign in through Steam" },
                { tag: "linked", state: { connected: true, personaName: "b0b" }, shown: ["connectedView", "unlinkButton"],
                  hidden: ["notConnectedView"], signIn: "" }
            ]
        }
        function test_steam_dialog_states(data) {
            const button = createTemporaryObject(opener, root)
            button.forceActiveFocus()
            const dialog = createTemporaryObject(steamComponent, root, { previewState: data.state })
            dialog.open()
            tryVerify(() => dialog.opened)
            const inside = dialog.contentItem.parent
            for (const name of data.shown)
                verify(findChild(inside, name).visible, name)
            for (const name of data.hidden)
                verify(!findChild(inside, name).visible, name)
            if (data.signIn !== "")
                compare(findChild(inside, "signInButton").text, data.signIn)
            else
                compare(findChild(inside, "linkedAs").text, "Linked as b0b")
            // The dialog takes the keyboard on opening and gives it back on Escape.
            if (data.signIn !== "")
                tryVerify(() => findChild(inside, "profileField").input.activeFocus)
            else
                tryVerify(() => findChild(inside, "unlinkButton").activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            tryVerify(() => button.activeFocus)
        }
    }
}

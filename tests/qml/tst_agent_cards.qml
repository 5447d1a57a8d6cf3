import QtQuick
import QtTest
import Ostrel
import OstrelTest

// The agent's cards as the channel draws them: who sees the buttons, the diff card's 24-line
// window and its toggle, and the open button while checks run.
Item {
    id: root
    width: 700
    height: 900

    Component {
        id: cardComponent
        AgentCard { width: 600 }
    }

    function patch(lines) {
        const rows = ["@@ -1,1 +1," + (lines - 1) + " @@"]
        for (let i = 1; i < lines; ++i)
            rows.push("+line " + i)
        return rows.join("\n")
    }

    TestCase {
        name: "AgentCards"
        when: windowShown

        function visibleChild(item, name) {
            const found = findChild(item, name)
            if (!found)
                return null
            for (let p = found; p && p !== item; p = p.parent) {
                if (!p.visible)
                    return null
            }
            return found
        }

        function initTestCase() {
            TestBackend.signIn("u-bob", "bob")
        }

        function test_onlyTheRequesterSeesButtons_data() {
            return [
                { tag: "requester", requester: "u-bob", shown: true },
                { tag: "someone else", requester: "u-alice", shown: false },
                { tag: "no requester", requester: undefined, shown: false },
            ]
        }
        function test_onlyTheRequesterSeesButtons(data) {
            const metadata = { kind: "agent_plan", session_id: "s", state: "plan_review", title: "Docs",
                               steps: [{ description: "Write", paths: ["README.md"] }] }
            if (data.requester !== undefined)
                metadata.requester_id = data.requester
            const card = createTemporaryObject(cardComponent, root, { metadata: metadata })
            verify(card.implicitHeight > 0)
            compare(visibleChild(card, "approvePlan") !== null, data.shown)
            compare(visibleChild(card, "denyPlan") !== null, data.shown)
        }

        function test_diffShowsTwentyFourLinesUntilOpened() {
            const card = createTemporaryObject(cardComponent, root, { metadata: {
                kind: "agent_diff", session_id: "s", change_id: "c", path: "README.md", patch: root.patch(30),
                session_state: "diff_review", requester_id: "u-bob" } })
            const toggle = visibleChild(card, "diffToggle")
            verify(toggle)
            compare(toggle.text, "Show all 30 lines")
            const shortHeight = card.implicitHeight
            mouseClick(toggle)
            compare(card.expanded, true)
            compare(toggle.text, "Show less")
            // Six more lines now take room.
            tryVerify(() => card.implicitHeight > shortHeight + 5 * 11)
            verify(visibleChild(card, "approveFile"))

            // A new payload for the same card keeps it opened.
            card.metadata = { kind: "agent_diff", session_id: "s", change_id: "c", path: "README.md", patch: root.patch(30),
                              session_state: "diff_review", truncated: true, requester_id: "u-bob" }
            compare(card.expanded, true)
            compare(toggle.text, "Patch truncated — the full diff appears on GitHub after commit")
        }

        function test_openPrWaitsForChecks_data() {
            return [
                { tag: "pending", checks: "pending", label: "Open PR", enabled: false },
                { tag: "passed", checks: "success", label: "Open PR", enabled: true },
                { tag: "failed", checks: "failure", label: "Open PR anyway", enabled: true },
            ]
        }
        function test_openPrWaitsForChecks(data) {
            const card = createTemporaryObject(cardComponent, root, { metadata: {
                kind: "agent_confirm", session_id: "s", state: "checks_running", checks_state: data.checks,
                branch: "agent/docs", requester_id: "u-bob", files: [{ path: "README.md" }] } })
            const open = visibleChild(card, "openPr")
            verify(open)
            compare(open.text, data.label)
            compare(open.enabled, data.enabled)
        }

        function test_unparsablePayloadShowsTheFallbackLine() {
            const card = createTemporaryObject(cardComponent, root, { metadata: { kind: "agent_pr", session_id: "s" } })
            compare(card.kind, "unsupported")
            verify(card.implicitHeight > 0)
        }
    }
}

import QtQuick
import Ostrel

// A message of the development agent drawn as its card. The action in flight and the diff card's
// opened flag live here, so they survive the message being updated with a new payload; the payload
// itself only ever changes through that update.
Item {
    id: agentCard
    property var metadata: null
    readonly property var info: AgentModule.card(agentCard.metadata)
    readonly property string kind: agentCard.info.kind
    // Only the requester may drive the session.
    readonly property bool canAct: AgentModule.currentUserId.length > 0
        && AgentModule.isRequester(agentCard.info.requesterId || "")
    property string inFlight: ""
    property bool expanded: false

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    function act(action, comment) {
        if (agentCard.inFlight.length > 0)
            return
        agentCard.inFlight = action
        AgentModule.act(agentCard.info.sessionId, action, comment || "", agentCard.info.scope,
                        agentCard.info.changeId || "").then(result => {
            agentCard.inFlight = ""
            if (!result.ok)
                AppOverlay.showToast(agentCard, FriendlyErrors.friendlyApiError(result.error, "The action failed — try again."),
                                     ToastKind.Error)
        })
    }
    // The text a revise dialog handed back; blank text sends nothing.
    function actRevised(action, text) {
        const comment = text.trim()
        if (comment.length > 0)
            agentCard.act(action, comment)
    }

    Loader {
        id: loader
        width: agentCard.width
        sourceComponent: {
            if (!agentCard.metadata)
                return null
            switch (agentCard.kind) {
            case "agent_plan": return planCard
            case "agent_status": return statusCard
            case "agent_diff": return diffCard
            case "agent_confirm": return confirmCard
            case "agent_pr": return prCard
            default: return unsupported
            }
        }
    }

    Component { id: planCard; AgentPlanCard { card: parent ? parent.parent : null } }
    Component { id: statusCard; AgentStatusCard { card: parent ? parent.parent : null } }
    Component { id: diffCard; AgentDiffCard { card: parent ? parent.parent : null } }
    Component { id: confirmCard; AgentConfirmCard { card: parent ? parent.parent : null } }
    Component { id: prCard; AgentPrCard { card: parent ? parent.parent : null } }
    Component {
        id: unsupported
        ForgeLabel {
            text: "Agent update (unsupported payload)"
            size: 12
            color: AppTheme.colors.textMuted
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Ostrel

// The review bar under a pull request: an AI summary when one was asked for, the comment, and the
// approve, request changes, comment and summary buttons.
Rectangle {
    id: bar
    property string owner
    property string repo
    property var pull: null
    property string channelId
    property bool submitting: false
    property bool summarizing: false
    // Undefined until a summary was fetched.
    property var summary: undefined
    readonly property bool working: bar.submitting || bar.summarizing

    implicitHeight: column.implicitHeight + 24
    color: AppTheme.colors.surface

    Rectangle { width: parent.width; height: 1; color: AppTheme.colors.border }

    function submit(event) {
        const comment = commentField.text.trim()
        const refusal = GithubModule.reviewCheck(event, comment)
        if (refusal.length > 0) {
            AppOverlay.showToast(bar, refusal, ToastKind.Error)
            return
        }
        bar.submitting = true
        GithubModule.submitReview(comment, event, bar.pull.number, bar.owner, bar.repo).then(result => {
            if (result.ok) {
                commentField.text = ""
                AppOverlay.showToast(bar, GithubText.reviewLabel(event) + " submitted", ToastKind.Success)
            } else {
                AppOverlay.showToast(bar, GithubModule.reviewErrorText(result.error), ToastKind.Error)
            }
            bar.submitting = false
        })
    }
    function summarize() {
        bar.summarizing = true
        GithubModule.summarize(bar.pull.hasBody ? bar.pull.body : null, bar.channelId, bar.pull.number, bar.owner,
                               bar.repo, bar.pull.title).then(result => {
            if (result.ok)
                bar.summary = result.value
            else
                AppOverlay.showToast(bar, FriendlyErrors.friendlyApiError(result.error, "Could not summarize this pull request."),
                                     ToastKind.Error)
            bar.summarizing = false
        })
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        Rectangle {
            visible: bar.summary !== undefined
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(summaryText.implicitHeight, 180) + 40
            radius: 8
            color: AppTheme.colors.surfaceRaised
            border.color: AppTheme.colors.border
            Row {
                x: 10
                y: 8
                spacing: 6
                MaterialIcon { name: "auto_awesome"; size: 14; color: AppTheme.colors.accent }
                ForgeLabel { text: "AI summary"; size: 11; weight: Font.DemiBold; color: AppTheme.colors.textSecondary }
            }
            Flickable {
                anchors { fill: parent; topMargin: 30; leftMargin: 10; rightMargin: 10; bottomMargin: 8 }
                contentHeight: summaryText.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                TextEdit {
                    id: summaryText
                    objectName: "aiSummary"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: bar.summary === undefined ? "" : bar.summary
                    font.family: AppTypography.fontFamily
                    font.pixelSize: 12
                    color: AppTheme.colors.text
                    selectionColor: AppTheme.colors.accentSoft
                    activeFocusOnTab: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "AI summary: " + text
                }
            }
        }

        ForgeTextArea {
            id: commentField
            objectName: "reviewComment"
            Layout.fillWidth: true
            placeholderText: "Leave a review comment (required to request changes)"
            label: "Review comment"
            minLines: 2
            maxLines: 5
            enabled: !bar.working
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            AppButton {
                objectName: "approveReview"
                kind: "filled"
                iconName: "check"
                text: "Approve"
                enabled: !bar.working
                onClicked: bar.submit("APPROVE")
            }
            AppButton {
                objectName: "requestChanges"
                kind: "outlined"
                iconName: "error_outline"
                text: "Request changes"
                enabled: !bar.working
                onClicked: bar.submit("REQUEST_CHANGES")
            }
            AppButton {
                objectName: "commentReview"
                kind: "outlined"
                iconName: "chat_bubble_outline"
                text: "Comment"
                enabled: !bar.working
                onClicked: bar.submit("COMMENT")
            }
            AppButton {
                objectName: "aiSummaryButton"
                kind: "text"
                iconName: bar.summarizing ? "" : "auto_awesome"
                text: bar.summarizing ? "Summarizing…" : "AI summary"
                enabled: !bar.working
                onClicked: bar.summarize()
                AppSpinner {
                    visible: bar.summarizing
                    size: 12
                    anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
                }
            }
        }
    }
}

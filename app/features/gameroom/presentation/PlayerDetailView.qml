pragma ComponentBehavior: Bound
import QtQuick
import Ostrel

// Everything known about one player: ranks, overview, Leetify skills, FACEIT maps, recent matches
// and Steam's lifetime counters.
Rectangle {
    id: pane
    property string serverId
    property string userId
    property GameRoomPlayerNotifier detail: null
    property bool showBack: false
    signal backRequested()
    signal openRequested(string url)
    readonly property var d: detail ? detail.detail : ({})
    readonly property string status: detail ? detail.status : "loading"

    color: AppTheme.colors.bg
    Accessible.role: Accessible.Pane
    Accessible.name: "Player " + (d.shownName ?? "")
    Keys.onEscapePressed: event => {
        if (pane.showBack) { pane.backRequested(); event.accepted = true }
        else event.accepted = false
    }

    DetailSkeleton {
        anchors { fill: parent; margins: 20 }
        visible: pane.status === "loading"
    }
    ApiErrorView {
        objectName: "detailError"
        anchors.fill: parent
        visible: pane.status === "error"
        error: pane.detail ? pane.detail.error : undefined
        retryable: true
        onRetryRequested: if (pane.detail) pane.detail.refresh()
    }
    Flickable {
        id: body
        anchors.fill: parent
        visible: pane.status === "data"
        contentHeight: detailColumn.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        AppScrollBar.vertical: AppScrollBar {}

        Column {
            id: detailColumn
            x: 20
            y: 20
            width: body.width - 40
            spacing: 20

            // Hero
            Column {
                width: parent.width
                spacing: 10
                Row {
                    width: parent.width
                    spacing: 12
                    IconButton {
                        objectName: "backButton"
                        visible: pane.showBack
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "arrow_back"
                        tip: "Back to roster"
                        onClicked: pane.backRequested()
                    }
                    UserAvatar {
                        id: avatar
                        size: 64
                        userId: pane.d.userId ?? ""
                        displayName: pane.d.shownName ?? ""
                        avatarUrl: pane.d.avatarUrl ?? ""
                        status: (pane.d.dot ?? -1) >= 0 ? pane.d.dot : undefined
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - avatar.width - refresh.width - (pane.showBack ? 36 : 0) - 36
                        spacing: 2
                        AppText {
                            objectName: "detailName"
                            width: parent.width
                            text: pane.d.shownName ?? ""
                            textStyle: AppTypography.titleLarge
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        AppText {
                            text: "@" + (pane.d.username ?? "")
                            textStyle: AppTypography.bodySmall
                            color: AppTheme.colors.textMuted
                        }
                        GamePill {
                            visible: pane.d.pill?.text !== undefined
                            text: pane.d.pill?.text ?? ""
                            tone: AppTheme.colors[pane.d.pill?.role ?? "textSecondary"]
                        }
                    }
                    IconButton {
                        id: refresh
                        objectName: "detailRefresh"
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "refresh"
                        tip: "Refresh"
                        onClicked: if (pane.detail) pane.detail.refresh()
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: pane.d.links ?? []
                        delegate: LinkOut {
                            id: linkOut
                            required property var modelData
                            label: modelData.label
                            onClicked: pane.openRequested(linkOut.modelData.url)
                        }
                    }
                }
            }

            // Ranks
            Column {
                width: parent.width
                spacing: 10
                Flow {
                    width: parent.width
                    spacing: 20
                    PremierBadge { large: true; badge: pane.d.ranks?.premier ?? ({}) }
                    FaceitLevelBadge { large: true; badge: pane.d.ranks?.faceit ?? ({}) }
                    LeetifyRatingChip { large: true; chip: pane.d.ranks?.leetify ?? ({}) }
                    Column {
                        visible: (pane.d.ranks?.wingman ?? "") !== ""
                        AppText { text: pane.d.ranks?.wingman ?? ""; font.pixelSize: 22; font.weight: Font.ExtraBold; color: AppTheme.colors.text }
                        GameCaption { text: "WINGMAN" }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    visible: (pane.d.ranks?.mapRanks ?? []).length > 0
                    Repeater {
                        model: pane.d.ranks?.mapRanks ?? []
                        delegate: GamePill { required property string modelData; text: modelData }
                    }
                }
            }

            Section {
                objectName: "overviewSection"
                width: parent.width
                title: "Overview"
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: pane.d.overview?.tiles ?? []
                        delegate: StatTile {
                            required property var modelData
                            label: modelData.label
                            value: modelData.value
                            source: modelData.source
                            valueColor: AppTheme.colors[modelData.role]
                        }
                    }
                }
                Row {
                    spacing: 8
                    visible: (pane.d.overview?.recentResults ?? []).length > 0
                    GameCaption { text: "RECENT"; anchors.verticalCenter: parent.verticalCenter }
                    ResultDots { results: pane.d.overview?.recentResults ?? []; anchors.verticalCenter: parent.verticalCenter }
                }
            }

            Section {
                objectName: "skillsSection"
                width: parent.width
                title: "Skills · Leetify"
                reason: pane.d.skills?.reason ?? ""
                Flow {
                    width: parent.width
                    spacing: 16
                    visible: pane.d.skills?.hasProfile === true
                    Repeater {
                        model: pane.d.skills?.bars ?? []
                        delegate: SkillBar {
                            required property var modelData
                            label: modelData.label
                            value: modelData.value
                            fraction: modelData.fraction
                        }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 4
                    visible: pane.d.skills?.hasProfile === true
                    Repeater {
                        model: pane.d.skills?.keyValues ?? []
                        delegate: KeyValue {
                            required property var modelData
                            label: modelData.label
                            value: modelData.value
                        }
                    }
                }
            }

            Section {
                objectName: "mapsSection"
                width: parent.width
                title: "Maps · FACEIT"
                reason: pane.d.maps?.reason ?? ""
                MapsTable { width: parent.width; rows: pane.d.maps?.rows ?? [] }
            }

            Section {
                objectName: "recentSection"
                width: parent.width
                title: pane.d.recent?.title ?? "Recent matches"
                reason: pane.d.recent?.reason ?? ""
                pillText: pane.d.recent?.count ?? ""
                AppText {
                    visible: (pane.d.recent?.caption ?? "") !== ""
                    text: pane.d.recent?.caption ?? ""
                    textStyle: AppTypography.bodySmall
                    color: AppTheme.colors.textMuted
                }
                Sparkline {
                    width: parent.width
                    height: 40
                    visible: (pane.d.recent?.spark ?? []).length >= 2
                    values: pane.d.recent?.spark ?? []
                    baselineValue: pane.d.recent?.baseline ?? 0
                }
                Repeater {
                    model: pane.d.recent?.kind === "faceit" ? pane.d.recent.rows : []
                    delegate: FaceitMatchRow {
                        required property var modelData
                        width: detailColumn.width
                        match: modelData
                        onOpenRequested: url => pane.openRequested(url)
                    }
                }
                Repeater {
                    model: pane.d.recent?.kind === "leetify" ? pane.d.recent.rows : []
                    delegate: LeetifyMatchRow {
                        required property var modelData
                        width: detailColumn.width
                        match: modelData
                    }
                }
            }

            Section {
                objectName: "steamSection"
                width: parent.width
                visible: pane.d.steam?.shown === true
                title: pane.d.steam?.title ?? ""
                reason: pane.d.steam?.reason ?? ""
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: pane.d.steam?.tiles ?? []
                        delegate: StatTile {
                            required property var modelData
                            width: 108
                            label: modelData.label
                            value: modelData.value
                        }
                    }
                }
            }

            AppText {
                width: parent.width
                text: pane.d.footnote ?? ""
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textMuted
                wrapMode: Text.Wrap
            }
        }
    }
}

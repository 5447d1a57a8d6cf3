pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Ostrel

// The changed files of a pull request, each a header that opens or closes its unified diff. All
// lines of all files are rows of one list, so only what is on screen is ever drawn.
Item {
    id: viewer
    property var files: []
    readonly property int gutter: 44
    // Wide enough for the longest line, and never narrower than 40 % of the window.
    readonly property real contentWidth: Math.max(list.width, (viewer.Window.width || 0) * 0.4,
                                                  diffModel.longestLine * metrics.averageCharacterWidth + 2 * viewer.gutter + 40)

    FontMetrics {
        id: metrics
        font.family: "monospace"
        font.pixelSize: 12
    }
    DiffLinesModel {
        id: diffModel
        files: viewer.files
    }

    Column {
        anchors.centerIn: parent
        visible: diffModel.fileCount === 0
        spacing: 6
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "description"; size: 40; color: AppTheme.colors.textMuted }
        AppText { anchors.horizontalCenter: parent.horizontalCenter; text: "No file changes"; textStyle: AppTypography.titleSmall }
        ForgeLabel { anchors.horizontalCenter: parent.horizontalCenter; text: "This pull request does not touch any files."; size: 12; color: AppTheme.colors.textMuted }
    }

    ListView {
        id: list
        objectName: "diffList"
        anchors { fill: parent; margins: 12 }
        visible: diffModel.fileCount > 0
        clip: true
        model: diffModel
        contentWidth: viewer.contentWidth
        flickableDirection: Flickable.AutoFlickIfNeeded
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: 400
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: "Changed files"
        T.ScrollBar.vertical: AppScrollBar {}
        T.ScrollBar.horizontal: AppScrollBar {}
        Keys.onReturnPressed: viewer._toggleCurrent()
        Keys.onEnterPressed: viewer._toggleCurrent()
        Keys.onSpacePressed: viewer._toggleCurrent()

        delegate: Rectangle {
            id: row
            required property int index
            required property string rowType
            required property int fileIndex
            required property string kind
            required property string lineText
            required property int oldLine
            required property int newLine
            required property string filename
            required property string status
            required property int additions
            required property int deletions
            required property bool expanded
            readonly property bool isFile: row.rowType === "file"
            readonly property var badge: GithubText.statusBadge(row.status)
            readonly property color badgeColor: AppTheme.colors[row.badge.colorRole]

            width: viewer.contentWidth
            height: row.isFile ? 36 : row.rowType === "nopatch" ? 40 : 17
            color: row.isFile ? AppTheme.colors.surface
                 : row.kind === "addition" ? Qt.rgba(AppTheme.colors.success.r, AppTheme.colors.success.g, AppTheme.colors.success.b, 0.12)
                 : row.kind === "deletion" ? Qt.rgba(AppTheme.colors.danger.r, AppTheme.colors.danger.g, AppTheme.colors.danger.b, 0.12)
                 : row.kind === "hunk" ? AppTheme.colors.surfaceRaised
                 : AppTheme.colors.bg
            border.width: row.isFile ? 1 : 0
            border.color: AppTheme.colors.border
            Accessible.role: row.isFile ? Accessible.Button : Accessible.ListItem
            Accessible.name: row.isFile ? row.filename + ", " + row.status + ", " + row.additions + " additions, "
                                          + row.deletions + " deletions, " + (row.expanded ? "expanded" : "collapsed")
                           : row.rowType === "nopatch" ? "No diff available for this file"
                           : row.kind + " " + row.lineText
            Accessible.onPressAction: if (row.isFile) diffModel.toggle(row.fileIndex)

            FocusHalo { anchors.margins: 1; radius: 2; shown: list.activeFocus && list.currentIndex === row.index }

            // File header
            Row {
                visible: row.isFile
                x: 10
                height: parent.height
                spacing: 8
                MaterialIcon {
                    name: row.expanded ? "expand_more" : "chevron_right"
                    size: 18
                    color: AppTheme.colors.textMuted
                    anchors.verticalCenter: parent.verticalCenter
                }
                Rectangle {
                    width: 16
                    height: 16
                    radius: 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.rgba(row.badgeColor.r, row.badgeColor.g, row.badgeColor.b, 0.15)
                    ForgeLabel {
                        anchors.centerIn: parent
                        text: row.badge.letter
                        size: 10
                        weight: Font.Bold
                        color: row.badgeColor
                    }
                }
                // Right-to-left so a long path loses its beginning and keeps the file name.
                Text {
                    width: Math.min(implicitWidth, list.width - 200)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.filename
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: AppTheme.colors.text
                    elide: Text.ElideLeft
                }
                ForgeLabel { text: "+" + row.additions; size: 11; color: AppTheme.colors.success; wrapMode: Text.NoWrap; anchors.verticalCenter: parent.verticalCenter }
                ForgeLabel { text: "-" + row.deletions; size: 11; color: AppTheme.colors.danger; wrapMode: Text.NoWrap; anchors.verticalCenter: parent.verticalCenter }
            }

            ForgeLabel {
                visible: row.rowType === "nopatch"
                x: 16
                width: list.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: "No diff available for this file — it may be binary, renamed without changes, or too large for GitHub to return."
                size: 12
                color: AppTheme.colors.textMuted
            }

            // Patch line: old and new positions, then the line as written.
            Text {
                visible: row.rowType === "line"
                width: viewer.gutter - 6
                horizontalAlignment: Text.AlignRight
                text: row.oldLine > 0 ? row.oldLine : ""
                font.family: "monospace"
                font.pixelSize: 11
                color: AppTheme.colors.textMuted
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: row.rowType === "line"
                x: viewer.gutter
                width: viewer.gutter - 6
                horizontalAlignment: Text.AlignRight
                text: row.newLine > 0 ? row.newLine : ""
                font.family: "monospace"
                font.pixelSize: 11
                color: AppTheme.colors.textMuted
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: row.rowType === "line"
                x: 2 * viewer.gutter + 6
                text: row.lineText
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                font.family: "monospace"
                font.pixelSize: 12
                lineHeight: 1.4
                color: row.kind === "addition" ? AppTheme.colors.success
                     : row.kind === "deletion" ? AppTheme.colors.danger
                     : row.kind === "context" ? AppTheme.colors.textSecondary
                     : AppTheme.colors.textMuted
                anchors.verticalCenter: parent.verticalCenter
            }

            TapHandler {
                enabled: row.isFile
                onTapped: {
                    list.currentIndex = row.index
                    diffModel.toggle(row.fileIndex)
                }
            }
            HoverHandler { enabled: row.isFile; cursorShape: Qt.PointingHandCursor }
        }
    }

    function _toggleCurrent() {
        diffModel.toggleAtRow(list.currentIndex)
    }
}

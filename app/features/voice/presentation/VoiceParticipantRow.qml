import QtQuick
import Ostrel

// One person in the voice channel: avatar with a speaking ring, name and status chips. For anyone
// but oneself a right click, a long press or the menu key opens the person menu.
Item {
    id: row
    // A user object as the backend lists it.
    property var user
    property bool speaking: false
    property bool isSelf: false
    property bool locallyMuted: false
    signal menuRequested(real x, real y)

    readonly property string name: user ? VoiceRules.participantName(user) : ""
    readonly property var chips: {
        const list = []
        if (user && user.muted === true) list.push({ text: "Muted", tone: "plain" })
        if (user && user.deafened === true) list.push({ text: "Deafened", tone: "plain" })
        if (user && user.streaming === true) list.push({ text: "Sharing", tone: "accent" })
        if (locallyMuted) list.push({ text: "Locally Muted", tone: "orange" })
        return list
    }

    objectName: user ? "voiceParticipant-" + user.user_id : ""
    implicitHeight: 56
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: name + (speaking ? ", speaking" : "") + chips.map(c => ", " + c.text.toLowerCase()).join("")
    Accessible.focusable: true
    Accessible.ignored: !visible
    Keys.onMenuPressed: if (!row.isSelf) row.menuRequested(16, 8)
    Keys.onReturnPressed: if (!row.isSelf) row.menuRequested(16, 8)
    Keys.onSpacePressed: if (!row.isSelf) row.menuRequested(16, 8)
    Keys.onUpPressed: event => event.accepted = row._step(false)
    Keys.onDownPressed: event => event.accepted = row._step(true)
    function _step(forward) {
        for (let p = row.parent; p; p = p.parent) {
            const region = p as FocusRegion
            if (region)
                return region.step(row, forward, null)
        }
        return false
    }

    Rectangle {
        anchors { fill: parent; topMargin: 2; bottomMargin: 2 }
        radius: 8
        color: mouse.containsMouse ? AppTheme.colors.hover : "transparent"
        FocusHalo { radius: 10; shown: row.activeFocus }
    }

    Rectangle {
        id: avatar
        objectName: "speakingRing"
        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
        width: 36
        height: 36
        radius: 18
        color: AppTheme.colors.surfaceHigh
        border.width: row.speaking ? 3 : 2
        border.color: row.speaking ? AppTheme.colors.statusOnline : AppTheme.colors.border
        AppText {
            anchors.centerIn: parent
            text: VoiceRules.initialOf(row.name)
            textStyle: AppTypography.titleSmall
            lineHeight: 1
            Accessible.ignored: true
        }
        // The soft glow of a speaker.
        Rectangle {
            anchors.centerIn: parent
            width: parent.width + 8
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 4
            border.color: Qt.rgba(AppTheme.colors.statusOnline.r, AppTheme.colors.statusOnline.g,
                                  AppTheme.colors.statusOnline.b, 0.25)
            visible: row.speaking
        }
    }

    Column {
        anchors { left: avatar.right; leftMargin: 12; right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 4
        AppText {
            width: parent.width
            text: row.name
            textStyle: AppTypography.bodyMedium
            lineHeight: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Row {
            spacing: 4
            visible: row.chips.length > 0
            Repeater {
                model: row.chips
                Rectangle {
                    id: chip
                    required property var modelData
                    readonly property color tint: modelData.tone === "accent" ? AppTheme.colors.accent
                                                : modelData.tone === "orange" ? "#f28c28"
                                                : AppTheme.colors.textSecondary
                    width: chipText.implicitWidth + 10
                    height: 16
                    radius: 4
                    color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
                    AppText {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData.text
                        textStyle: AppTypography.labelSmall
                        lineHeight: 1
                        color: chip.tint
                        Accessible.ignored: true
                    }
                }
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.RightButton
        pressAndHoldInterval: 500
        onClicked: m => { if (!row.isSelf) row.menuRequested(m.x, m.y) }
        onPressAndHold: if (!row.isSelf) row.menuRequested(0, 0)
    }
    // A long press with the primary button too.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressAndHold: if (!row.isSelf) row.menuRequested(0, 0)
    }
}

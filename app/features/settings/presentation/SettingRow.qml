import QtQuick
import QtQuick.Layouts
import Ostrel

// One row of a settings group: icon, label and subtitle, the quiet "Reset" while its preference is
// changed and the pointer is over it, then its control (or a chevron when the row is an action).
Rectangle {
    id: row
    required property var def
    required property SettingsScreenState screen
    signal actionRequested(string action)

    readonly property string prefKey: def.prefKey
    // Reading modifiedKeys makes the binding follow every change of the set.
    readonly property bool modified: screen.modifiedKeys.length >= 0 && prefKey !== "" && screen.isModified(prefKey)
    readonly property bool hasAction: def.action !== ""
    readonly property bool hovered: hover.hovered
    readonly property color tint: def.destructive ? AppTheme.colors.danger : AppTheme.colors.textSecondary

    // The value the control edits, wherever it lives.
    readonly property var value: {
        switch (def.binding) {
        case "pref":
            return pref.value
        case "holder":
            return def.bindingKey === "themeMode" ? AppContainer.themeMode.mode : row.holder().value
        case "stored": {
            // Voice values live with the voice session, which applies them as they change.
            VoiceModule.settings.revision
            const voiceValue = VoiceModule.settings.storedValue(def.bindingKey)
            if (voiceValue !== undefined)
                return voiceValue
            const stored = SettingsModule.stored(def.bindingKey)
            return stored ? stored.value : undefined
        }
        default:
            return undefined
        }
    }
    function holder() {
        switch (def.bindingKey) {
        case "compactGrouping": return AppContainer.compactGrouping
        case "rememberPanelWidths": return AppContainer.rememberPanelWidths
        case "closeToTray": return AppContainer.closeToTray
        case "notificationSounds": return AppContainer.notificationSounds
        case "voiceSounds": return AppContainer.voiceSounds
        }
        return null
    }
    function setValue(v) {
        switch (def.binding) {
        case "pref":
            // The integer preferences: QML numbers arrive as doubles.
            if (def.control === "stepper" || def.control === "slider")
                SettingsModule.setIntPref(prefKey, Math.round(v))
            else
                pref.set(v)
            break
        case "holder":
            if (def.bindingKey === "themeMode")
                AppContainer.themeMode.setThemeMode(v)
            else
                row.holder().set(v)
            break
        case "stored": {
            if (VoiceModule.setStoredSetting(def.bindingKey, v))
                break
            const stored = SettingsModule.stored(def.bindingKey)
            if (stored)
                stored.set(v)
            break
        }
        }
    }

    readonly property string subtitle: {
        if (def.descriptionOn !== "")
            return row.value ? def.descriptionOn : def.descriptionOff
        const user = AppContainer.auth.currentUser
        switch (def.dynamicDescription) {
        case "email":
            return user && user.email ? user.email : "Not available"
        case "userId":
            return user ? user.id : ""
        case "brightness":
            return SettingsModule.brightnessDescription(VoiceModule.settings.screenShareBrightness)
        case "shareQuality":
            return SettingsModule.shareQualityDescription(VoiceModule.settings.qualityResolution,
                                                          VoiceModule.settings.qualityFps)
        }
        return def.description
    }

    objectName: "row:" + def.id
    implicitHeight: Math.max(52, content.implicitHeight + 20)
    color: hasAction && hovered ? AppTheme.colors.surfaceHigh : "transparent"
    activeFocusOnTab: hasAction
    Accessible.role: hasAction ? Accessible.Button : Accessible.StaticText
    Accessible.name: def.label
    Accessible.description: subtitle
    Accessible.onPressAction: if (row.hasAction) row.actionRequested(row.def.action)
    Keys.onReturnPressed: if (hasAction) actionRequested(def.action)
    Keys.onEnterPressed: if (hasAction) actionRequested(def.action)
    Keys.onSpacePressed: if (hasAction) actionRequested(def.action)

    PrefValue {
        id: pref
        key: row.prefKey
    }

    HoverHandler {
        id: hover
        cursorShape: row.hasAction ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: row.hasAction
        onTapped: row.actionRequested(row.def.action)
    }

    Rectangle {
        objectName: "modifiedBar"
        width: 2
        height: parent.height
        color: AppTheme.colors.accent
        visible: row.modified
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: AppTheme.colors.focusRing
        border.width: 2
        radius: 4
        visible: row.activeFocus
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        MaterialIcon {
            name: row.def.icon
            size: 16
            color: row.tint
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: row.def.label
                textStyle: AppTypography.bodyMedium
                color: row.def.destructive ? AppTheme.colors.danger : AppTheme.colors.text
                elide: Text.ElideRight
            }
            AppText {
                Layout.fillWidth: true
                visible: text !== ""
                text: row.subtitle
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.textSecondary
                wrapMode: Text.Wrap
            }
        }
        QuietAction {
            objectName: "resetPref"
            text: "Reset"
            visible: row.modified && row.hovered
            onClicked: row.screen.resetPref(row.prefKey)
        }
        SettingControl {
            def: row.def
            value: row.value
            visible: row.def.control !== "none"
            onChangeRequested: (v) => row.setValue(v)
        }
        MaterialIcon {
            name: "chevron_right"
            size: 18
            visible: row.def.control === "none" && row.hasAction
            color: row.tint
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

// The theme's buttons. `kind`: "filled" (accent), "danger" (filled in danger), "outlined" or "text".
// While `busy`, a spinner replaces the label and the button is disabled. `iconName` puts an icon
// before the label.
T.Button {
    id: control
    property string kind: "filled"
    property bool busy: false
    property string iconName
    // The label's and the icon's colour.
    readonly property color contentColor: !enabled ? AppTheme.colors.textMuted
         : kind === "filled" ? AppTheme.colors.onAccent
         : kind === "danger" ? AppTheme.colors.onDanger
         : kind === "text" ? AppTheme.colors.accent
         : AppTheme.colors.text

    readonly property bool filledKind: kind === "filled" || kind === "danger"
    enabled: !busy
    implicitHeight: 28
    implicitWidth: Math.max(implicitContentWidth + leftPadding + rightPadding, 28)
    leftPadding: kind === "text" ? 8 : 12
    rightPadding: leftPadding
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Item {
        // Kept in place (transparent) while busy, so the button does not change size.
        opacity: control.busy ? 0 : 1
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        Row {
            anchors.centerIn: parent
            spacing: 6
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName.length > 0
                name: control.iconName
                size: 16
                color: control.contentColor
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textStyle: AppTypography.labelLarge
                lineHeight: 1
                color: control.contentColor
            }
        }
    }

    AppSpinner {
        anchors.centerIn: parent
        visible: control.busy
        size: 14
        color: control.filledKind ? AppTheme.colors.onAccent : AppTheme.colors.accent
    }

    background: Rectangle {
        radius: control.kind === "text" ? 4 : 6
        color: {
            if (control.filledKind) {
                if (!control.enabled && !control.busy)
                    return AppTheme.colors.surfaceHigh
                if (control.kind === "danger")
                    return AppTheme.colors.danger
                return control.hovered ? AppTheme.colors.accentBright : AppTheme.colors.accent
            }
            return control.hovered ? AppTheme.colors.hover : "transparent"
        }
        border.width: control.kind === "outlined" ? 1 : 0
        border.color: AppTheme.colors.border
        Behavior on color { ColorAnimation { duration: Motion.duration; easing.type: Motion.easing } }

        Rectangle {
            // Keyboard focus halo.
            anchors.fill: parent
            anchors.margins: -2
            radius: parent.radius + 2
            color: "transparent"
            border.width: 2
            border.color: AppTheme.colors.focusRing
            visible: control.visualFocus
        }
    }
}

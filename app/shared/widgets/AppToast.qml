import QtQuick
import QtQuick.Templates as T
import Ostrel

// One notice laid over the window: it slides in from the right while fading in, stays for its
// duration (or until its cross is clicked), plays the same animation backwards and is gone.
T.Popup {
    id: toast
    property string message
    property int kind: ToastKind.Info
    property int duration: 4000
    // Offset from the top edge of the stack, set by the overlay.
    property real stackOffset: 0
    // 0 at rest, 1 fully out (transparent and shifted right by 15 % of the width).
    property real away: 1

    readonly property color kindColor: kind === ToastKind.Success ? AppTheme.colors.success
                                     : kind === ToastKind.Error ? AppTheme.colors.danger
                                                                : AppTheme.colors.info
    readonly property string kindIcon: kind === ToastKind.Success ? "check"
                                     : kind === ToastKind.Error ? "error" : "info"
    readonly property int animationMs: Motion.animationsDisabled ? 0 : 220

    signal dismissed()

    width: 320
    implicitHeight: card.implicitHeight
    x: parent ? parent.width - width - 16 : 0
    y: 52 + stackOffset
    padding: 0
    modal: false
    focus: false
    closePolicy: T.Popup.NoAutoClose
    z: 100

    Behavior on stackOffset {
        enabled: Motion.duration > 0
        NumberAnimation { duration: toast.animationMs; easing.type: Easing.OutCubic }
    }

    enter: Transition {
        NumberAnimation { property: "away"; from: 1; to: 0; duration: toast.animationMs; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "away"; from: 0; to: 1; duration: toast.animationMs; easing.type: Easing.InCubic }
    }

    onOpened: timer.start()
    onClosed: toast.dismissed()

    Timer {
        id: timer
        interval: toast.duration
        onTriggered: toast.close()
    }

    background: Item {}

    Rectangle {
        id: card
        width: toast.width
        implicitHeight: Math.max(row.implicitHeight + 20, 40)
        opacity: 1 - toast.away
        transform: Translate { x: toast.away * toast.width * 0.15 }
        color: AppTheme.colors.surfaceRaised
        border.color: AppTheme.colors.border
        radius: 8
        Accessible.role: Accessible.AlertMessage
        Accessible.name: toast.message

        // The bar in the kind's colour along the left edge, inside the rounded frame.
        Rectangle {
            x: 1
            y: 4
            width: 2
            height: parent.height - 8
            color: toast.kindColor
        }

        Row {
            id: row
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 8

            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: toast.kindIcon
                size: 15
                color: toast.kindColor
            }
            AppText {
                width: row.width - 15 - 20 - 2 * row.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: toast.message
                textStyle: AppTypography.bodySmall
                wrapMode: Text.Wrap
                // The style's leading falls below each line; the same above centres the text.
                topPadding: (lineHeight - 1) * font.pixelSize
            }
            Item {
                objectName: "toastClose"
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Button
                Accessible.name: "Dismiss"
                Accessible.onPressAction: toast.close()

                MaterialIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 13
                    color: AppTheme.colors.textMuted
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: toast.close()
                }
            }
        }
    }
}

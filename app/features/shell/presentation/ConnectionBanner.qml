import QtQuick
import Ostrel

// The strip over the panes while the realtime connection is lost: what is going on, and a way to
// try again without waiting for the back-off. Zero high while connected.
Item {
    id: banner
    objectName: "connectionBanner"
    readonly property RealtimeManager realtime: AppContainer.realtimeManager
    readonly property bool shown: ConnectionBannerRules.shown(realtime.connectionState)

    visible: shown
    // Spoken on the change only: each reconnect attempt's new wording would be noise.
    property bool _announcedLoss: false
    onShownChanged: {
        if (shown) {
            _announcedLoss = true
            Announcer.say(ConnectionBannerRules.text(realtime.reconnectAttempt), true)
        } else if (_announcedLoss) {
            _announcedLoss = false
            Announcer.say("Connection restored")
        }
    }
    width: parent ? parent.width : 0
    height: shown ? 32 : 0

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(AppTheme.colors.warning.r, AppTheme.colors.warning.g, AppTheme.colors.warning.b, 0.14)
    }

    MaterialIcon {
        id: icon
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        name: "cloud_off"
        size: 14
        color: AppTheme.colors.warning
    }

    AppText {
        objectName: "bannerText"
        anchors {
            left: icon.right; leftMargin: 8
            right: retry.left; rightMargin: 8
            verticalCenter: parent.verticalCenter
        }
        text: ConnectionBannerRules.text(banner.realtime.reconnectAttempt)
        textStyle: AppTypography.bodySmall
        lineHeight: 1
        elide: Text.ElideRight
    }

    AppButton {
        id: retry
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        kind: "text"
        text: "Retry now"
        onClicked: banner.realtime.retryNow()
    }
}

import QtQuick
import Ostrel

// A person's picture in a circle, or their initials on their colour while the picture loads, when it
// fails and when they have none; with a presence status, a dot at the bottom right.
Item {
    id: avatar
    property string userId
    property string displayName
    property url avatarUrl
    property real size: 32
    // A status name ("online", "idle", "dnd", "offline") or the backend's index; undefined for no dot.
    property var status

    readonly property bool showsPicture: picture.status === CircleImage.Ready
    readonly property color dotColor: UserAvatarRules.dotColor(status, AppTheme.colors)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    // Hidden avatars (a reply without a quoted author) stay out of the accessibility tree.
    Accessible.ignored: !visible
    Accessible.name: displayName

    Rectangle {
        objectName: "initials"
        anchors.fill: parent
        radius: width / 2
        visible: !avatar.showsPicture
        color: Identity.color(avatar.userId)

        Text {
            anchors.centerIn: parent
            text: Identity.initials(avatar.displayName)
            textFormat: Text.PlainText
            color: "white"
            font.family: AppTypography.fontFamily
            font.weight: Font.DemiBold
            font.pixelSize: Math.max(1, avatar.size * 0.38)
        }
    }

    CircleImage {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        source: avatar.avatarUrl
        visible: avatar.showsPicture
    }

    Rectangle {
        objectName: "presenceDot"
        readonly property real diameter: UserAvatarRules.dotSize(avatar.size)
        visible: UserAvatarRules.hasDot(avatar.status)
        width: diameter
        height: diameter
        radius: diameter / 2
        // 2 pixels past the circle's box at the bottom right; the ring is drawn inside the dot.
        x: avatar.size - diameter + 2
        y: avatar.size - diameter + 2
        color: avatar.dotColor
        border.width: 2
        border.color: AppTheme.colors.bg
    }
}

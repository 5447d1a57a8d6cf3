import QtQuick
import Ostrel

// A shared screen (someone else's, or one's own for an empty track id) fitted into the box, on
// black, under the viewer's own dimmer: below full brightness a black layer of (1 − brightness)
// lies over the picture and lets the pointer through.
Item {
    id: video
    property string trackSid
    // Whether this view draws the track now; the full-screen view takes it over from the tile.
    property bool active: true
    readonly property real brightness: VoiceModule.settings.screenShareBrightness
    readonly property alias frame: frameItem

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    VideoFrameItem {
        id: frameItem
        objectName: "screenShareFrame"
        anchors.fill: parent
    }
    Rectangle {
        objectName: "dimmer"
        anchors.fill: parent
        visible: video.brightness < 1.0
        color: "black"
        opacity: 1.0 - video.brightness
    }

    property string _attachedSid: ""
    property bool _attached: false
    function attach() {
        if (_attached && _attachedSid === trackSid)
            return
        detach()
        if (!active)
            return
        VoiceModule.setVideoSink(trackSid, frameItem.videoSink)
        _attachedSid = trackSid
        _attached = true
    }
    function detach() {
        if (!_attached)
            return
        VoiceModule.setVideoSink(_attachedSid, null)
        _attached = false
    }
    onTrackSidChanged: attach()
    onActiveChanged: active ? attach() : detach()
    Component.onCompleted: attach()
    Component.onDestruction: detach()
}

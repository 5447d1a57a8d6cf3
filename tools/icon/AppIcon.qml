import QtQuick
import Ostrel

// The application and tray icon, drawn from the logo's square. The offscreen renderer keeps no
// alpha, so the corners are cut afterwards:
//   build/bin/ostrel-shot --qml tools/icon/AppIcon.qml --size 256x256 --out /tmp/icon.png
//   convert /tmp/icon.png \( -size 256x256 xc:none -fill white -draw "roundrectangle 8,8,247,247,72,72" \) \
//       -alpha off -compose CopyOpacity -composite PNG32:assets/icons/app_icon.png
Item {
    width: 256
    height: 256
    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        radius: 72
        color: "#00E06A"
        MaterialIcon {
            anchors.centerIn: parent
            name: "bolt"
            size: 150
            color: "#04140A"
        }
    }
}

import QtQuick
import QtQuick.Templates as T
import Ostrel

T.MenuSeparator {
    implicitWidth: 220
    implicitHeight: 9
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitHeight: 1
        color: AppTheme.colors.border
    }
}

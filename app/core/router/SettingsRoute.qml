import QtQuick
import Ostrel

// What "/settings" shows over the whole window: the settings' navigation column with its way back
// (Escape, or the "esc" chip) and "Log out" at its foot. The sections themselves come with the
// settings screen; until then the column keeps the user from being stranded here.
FocusScope {
    id: page
    objectName: "settingsRoute"
    focus: true

    function close() {
        AppContainer.router.closeSettings()
    }

    Keys.onEscapePressed: event => {
        event.accepted = true
        page.close()
    }
    Component.onCompleted: page.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.bg
        // A click anywhere gives the keys back to the page (Escape keeps working).
        MouseArea {
            anchors.fill: parent
            onPressed: mouse => {
                page.forceActiveFocus()
                mouse.accepted = false
            }
        }
    }

    Rectangle {
        id: navigation
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: page.width < 760 ? 56 : 220
        color: AppTheme.colors.surface
        readonly property bool compact: page.width < 760

        Rectangle {
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: 1
            color: AppTheme.colors.border
        }

        Item {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 52

            AppText {
                visible: !navigation.compact
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: "Settings"
                textStyle: AppTypography.titleMedium
            }
            Rectangle {
                id: escChip
                objectName: "closeSettingsButton"
                anchors { right: parent.right; rightMargin: navigation.compact ? 12 : 14; verticalCenter: parent.verticalCenter }
                width: escLabel.implicitWidth + 14
                height: 22
                radius: 6
                color: escMouse.containsMouse ? AppTheme.colors.hover : "transparent"
                border.color: AppTheme.colors.border
                Accessible.role: Accessible.Button
                Accessible.name: "Close settings"
                Accessible.onPressAction: page.close()
                AppText {
                    id: escLabel
                    anchors.centerIn: parent
                    text: "esc"
                    textStyle: AppTypography.labelSmall
                    lineHeight: 1
                    color: escMouse.containsMouse ? AppTheme.colors.text : AppTheme.colors.textSecondary
                }
                MouseArea {
                    id: escMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.close()
                }
                AppToolTip {
                    text: "Close settings"
                    visible: escMouse.containsMouse
                }
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: header.bottom }
            height: 1
            color: AppTheme.colors.border
        }

        Rectangle {
            id: footerDivider
            anchors { left: parent.left; right: parent.right; bottom: footer.top; bottomMargin: 8 }
            height: 1
            color: AppTheme.colors.border
        }
        Item {
            id: footer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 8 }
            height: 36

            // Wide: a text link; compact: an icon button with the same name as its tooltip.
            Item {
                id: logOut
                objectName: "logOutButton"
                anchors { left: parent.left; leftMargin: navigation.compact ? 12 : 16; verticalCenter: parent.verticalCenter }
                width: navigation.compact ? 32 : logOutLabel.implicitWidth
                height: navigation.compact ? 32 : logOutLabel.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: "Log out"
                Accessible.onPressAction: SessionActions.confirmLogOut(page)

                AppText {
                    id: logOutLabel
                    visible: !navigation.compact
                    text: "Log out"
                    textStyle: AppTypography.bodyMedium
                    color: AppTheme.colors.danger
                    font.underline: logOutMouse.containsMouse
                }
                MaterialIcon {
                    visible: navigation.compact
                    anchors.centerIn: parent
                    name: "logout"
                    size: 18
                    color: AppTheme.colors.danger
                }
                MouseArea {
                    id: logOutMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: SessionActions.confirmLogOut(page)
                }
                AppToolTip {
                    text: "Log out"
                    visible: navigation.compact && logOutMouse.containsMouse
                }
            }
        }
    }
}

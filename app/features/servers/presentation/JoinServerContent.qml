import QtQuick
import QtQuick.Layouts
import Ostrel

// The join page of adding a server: the invite code field, with the reason under it when joining
// failed.
ColumnLayout {
    id: content
    property ServerSession session: AppContainer.serverSession
    property bool joining: false
    property string errorText: ""
    signal backRequested()
    signal joined()

    spacing: 12

    function clear() {
        codeField.text = ""
        content.errorText = ""
        content.joining = false
    }
    function focusField() { codeField.focusInput() }

    function join() {
        const code = codeField.text.trim()
        if (code.length === 0 || content.joining || !content.session)
            return
        content.errorText = ""
        content.joining = true
        const servers = content.session.servers
        servers.joinServerFromView(code).then(result => {
            content.joining = false
            if (result.ok)
                content.joined()
            else
                content.errorText = servers.joinErrorText(result.error)
        })
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Rectangle {
            objectName: "backButton"
            implicitWidth: 24
            implicitHeight: 24
            radius: 4
            color: backMouse.containsMouse ? AppTheme.colors.hover : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: "Back"
            MaterialIcon { anchors.centerIn: parent; name: "arrow_back"; size: 16 }
            MouseArea {
                id: backMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: content.backRequested()
            }
        }
        AppText {
            Layout.fillWidth: true
            text: "Enter an invite code to join an existing server"
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textSecondary
            wrapMode: Text.Wrap
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: examples.implicitHeight + 20
        radius: 8
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        RowLayout {
            id: examples
            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
            spacing: 10
            MaterialIcon { name: "link"; size: 18; color: AppTheme.colors.accent }
            Column {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    text: "Invite codes look like"
                    textStyle: AppTypography.bodySmall
                    color: AppTheme.colors.textSecondary
                }
                AppText {
                    text: "hX7_k2Qa  or  Rm4tZ9_w"
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: AppTheme.colors.text
                }
            }
        }
    }

    AppTextField {
        id: codeField
        objectName: "inviteCodeField"
        Layout.fillWidth: true
        label: "Invite Code"
        placeholderText: "Paste invite code here"
        errorText: content.errorText
        input.horizontalAlignment: TextInput.AlignHCenter
        input.font.family: "monospace"
        onAccepted: content.join()
    }
}

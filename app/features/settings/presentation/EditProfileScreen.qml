import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Ostrel

// The profile editor: banner, avatar, display name, status and about-me, saved in one request.
AppDialog {
    id: dialog
    title: "Edit profile"
    iconName: "edit"
    maxWidth: 480
    scrollable: true

    readonly property var user: AppContainer.auth.currentUser
    property int status: 1
    property string pickTarget: "avatar"

    onAboutToShow: {
        displayName.text = user ? user.displayName : ""
        statusText.text = user && user.statusText ? user.statusText : ""
        about.text = ""
        dialog.status = user ? user.status : 1
        form.start(user && user.avatarUrl ? user.avatarUrl : "")
        displayName.focusInput()
    }

    function pick(target) {
        if (form.uploading)
            return
        dialog.pickTarget = target
        picker.open()
    }
    function save() {
        form.submit(displayName.text, statusText.text, about.text, dialog.status)
    }

    ProfileEditorForm {
        id: form
        onExtrasLoaded: (bio) => { if (dialog.opened) about.text = bio }
        onSucceeded: dialog.close()
        onUploadFailed: (message) => AppOverlay.showToast(dialog.parent, message, ToastKind.Error)
    }

    FileDialog {
        id: picker
        title: "Choose an image"
        nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp)"]
        onAccepted: form.upload(dialog.pickTarget, selectedFile)
    }

    AppText {
        Layout.fillWidth: true
        text: "Changes are visible to everyone."
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.textSecondary
    }

    SectionLabel { text: "BANNER" }
    Rectangle {
        id: banner
        objectName: "bannerArea"
        Layout.fillWidth: true
        Layout.preferredHeight: 96
        radius: 8
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: AppTheme.colors.accent }
            GradientStop { position: 1; color: AppTheme.colors.info }
        }
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Change banner"
        Accessible.onPressAction: dialog.pick("banner")
        Keys.onSpacePressed: dialog.pick("banner")
        border.width: activeFocus ? 2 : 0
        border.color: AppTheme.colors.focusRing

        Image {
            anchors.fill: parent
            source: form.bannerUrl
            fillMode: Image.PreserveAspectCrop
            visible: form.bannerUrl !== ""
            asynchronous: true
        }
        Rectangle {
            anchors.centerIn: parent
            implicitWidth: bannerLabel.implicitWidth + 20
            implicitHeight: 26
            radius: 13
            color: "#99000000"
            AppText {
                id: bannerLabel
                anchors.centerIn: parent
                text: form.uploading ? "Uploading…" : "Change banner (GIF works)"
                textStyle: AppTypography.labelMedium
                color: "white"
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: form.uploading ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: dialog.pick("banner")
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 84
        UserAvatar {
            id: avatar
            anchors.centerIn: parent
            size: 80
            userId: dialog.user ? dialog.user.id : ""
            displayName: displayName.text !== "" ? displayName.text : "?"
            avatarUrl: form.avatarUrl
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "Change avatar"
            Accessible.onPressAction: dialog.pick("avatar")
            Keys.onSpacePressed: dialog.pick("avatar")
            MouseArea {
                anchors.fill: parent
                cursorShape: form.uploading ? Qt.ArrowCursor : Qt.PointingHandCursor
                onClicked: dialog.pick("avatar")
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 24
                height: 24
                radius: 12
                color: AppTheme.colors.surfaceHigh
                border.color: AppTheme.colors.border
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "photo_camera"
                    size: 14
                }
            }
        }
    }

    AppText {
        objectName: "profileError"
        Layout.fillWidth: true
        visible: form.errorText !== ""
        text: form.errorText
        color: AppTheme.colors.danger
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    SectionLabel { text: "DISPLAY NAME" }
    AppTextField {
        id: displayName
        Layout.fillWidth: true
        placeholderText: "Your display name"
        input.Accessible.name: "Display name"
    }

    SectionLabel { text: "STATUS" }
    SegmentedControl {
        options: [{ value: 0, label: "Invisible" }, { value: 1, label: "Online" },
                  { value: 2, label: "Idle" }, { value: 3, label: "Do Not Disturb" }]
        value: dialog.status
        Accessible.name: "Status"
        onChangeRequested: (v) => dialog.status = v
    }

    SectionLabel { text: "STATUS TEXT" }
    AppTextField {
        id: statusText
        Layout.fillWidth: true
        placeholderText: "What are you up to?"
        input.maximumLength: 128
        input.Accessible.name: "Status text"
    }

    SectionLabel { text: "ABOUT ME" }
    AboutMeField {
        id: about
        Layout.fillWidth: true
    }

    actions: [
        AppDialogAction {
            label: "Cancel"
            onClicked: dialog.close()
        },
        AppDialogAction {
            label: "Save"
            primary: true
            enabled: !form.saving
            busy: form.saving
            onClicked: dialog.save()
        }
    ]

    component SectionLabel: AppText {
        textStyle: AppTypography.labelSmall
        font.weight: Font.Bold
        color: AppTheme.colors.textSecondary
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import QtQuick.Templates as T
import Ostrel

// The body of a profile card: banner, avatar with presence, the person's names, then the loading
// bars, the error with "Try again", or the role and age pills, ABOUT, MUTUAL SERVERS and the Message
// row. What shows is decided by the loader's content; this file only draws it.
FocusScope {
    id: card
    property string userId
    // The loader's content map, "loading" / "data" / "error", and the error's words (see ProfileCardLoader).
    property var content: ({})
    property string status: "loading"
    property string errorText
    // Where toasts of the card's actions appear.
    property Item context: card
    signal closeRequested()
    signal retryRequested()

    readonly property var c: content ?? ({})
    readonly property string state_: status
    readonly property string name: c.name ?? ""
    readonly property string username: c.username ?? ""

    implicitHeight: body.y + body.implicitHeight + 16
    Accessible.role: Accessible.Pane
    Accessible.name: "Profile of " + name

    // The first button takes the keyboard when the card opens.
    function takeFocus() {
        if (addFriendButton.visible)
            addFriendButton.forceActiveFocus(Qt.TabFocusReason)
        else
            moreButton.forceActiveFocus(Qt.TabFocusReason)
    }

    function openConversation() {
        PersonMenus.openConversation(card.context, card.userId, () => card.closeRequested())
    }
    function addFriend() {
        const target = card.username
        FriendsModule.sendRequestFromView(target).then(result => {
            if (result.ok)
                AppOverlay.showToast(card.context, "Friend request sent to @" + target, ToastKind.Success)
            else
                AppOverlay.showToast(card.context, "Could not send a friend request", ToastKind.Error)
        })
    }

    // Banner: the picture, or a diagonal wash from the accent to the raised surface.
    Item {
        id: banner
        objectName: "profileBanner"
        width: parent.width
        height: 76
        clip: true
        Shape {
            anchors.fill: parent
            visible: bannerImage.status !== Image.Ready
            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: banner.width; y2: banner.height
                    GradientStop {
                        position: 0
                        color: Qt.rgba(AppTheme.colors.accent.r, AppTheme.colors.accent.g, AppTheme.colors.accent.b, 0.45)
                    }
                    GradientStop { position: 1; color: AppTheme.colors.surfaceHigh }
                }
                startX: 0; startY: 0
                PathLine { x: banner.width; y: 0 }
                PathLine { x: banner.width; y: banner.height }
                PathLine { x: 0; y: banner.height }
                PathLine { x: 0; y: 0 }
            }
        }
        Image {
            id: bannerImage
            anchors.fill: parent
            source: card.c.bannerUrl ?? ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
    }

    // The avatar in a ring over the banner's lower edge.
    Rectangle {
        id: ring
        x: 16
        y: banner.height - height / 2
        width: 66
        height: 66
        radius: 33
        color: AppTheme.colors.surfaceRaised
        UserAvatar {
            anchors.centerIn: parent
            size: 60
            userId: card.userId
            displayName: card.name
            avatarUrl: card.c.avatarUrl ?? ""
        }
        Rectangle {
            objectName: "profilePresenceDot"
            readonly property int presence: card.c.presence ?? -1
            visible: presence >= 0
            width: 15
            height: 15
            radius: 7.5
            x: parent.width - width - 3
            y: parent.height - height - 3
            color: UserAvatarRules.dotColor(presence, AppTheme.colors)
            border.width: 3
            border.color: AppTheme.colors.surfaceRaised
            Accessible.role: Accessible.StaticText
            Accessible.name: ["Offline", "Online", "Idle", "Do not disturb"][Math.max(0, presence)]
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: banner.height + 10
        spacing: 6
        RoundIconButton {
            id: addFriendButton
            objectName: "addFriendButton"
            visible: card.c.canAddFriend === true
            iconName: "person_add"
            tip: "Add friend"
            onClicked: card.addFriend()
        }
        RoundIconButton {
            id: moreButton
            objectName: "moreButton"
            iconName: "more_horiz"
            tip: "More"
            onClicked: moreMenu.open()

            T.Menu {
                id: moreMenu
                objectName: "profileMoreMenu"
                y: moreButton.height + 4
                padding: 4
                implicitWidth: 200
                implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
                modal: false
                focus: true
                contentItem: ListView {
                    implicitHeight: contentHeight
                    model: moreMenu.contentModel
                    interactive: false
                    currentIndex: moreMenu.currentIndex
                    keyNavigationEnabled: true
                }
                background: Rectangle {
                    color: AppTheme.colors.surfaceRaised
                    border.color: AppTheme.colors.border
                    radius: 8
                }
                onClosed: moreButton.forceActiveFocus(Qt.PopupFocusReason)

                MenuRow {
                    objectName: "profileCopyId"
                    text: "Copy user ID"
                    icon.name: "content_copy"
                    onTriggered: PersonMenus.copyUserId(card.context, card.userId)
                }
                MenuRow {
                    objectName: "profileBlock"
                    visible: card.c.isSelf !== true
                    height: visible ? implicitHeight : 0
                    text: card.c.isBlocked === true ? "Unblock" : "Block"
                    icon.name: card.c.isBlocked === true ? "lock_open" : "block"
                    danger: card.c.isBlocked !== true
                    onTriggered: {
                        if (card.c.isBlocked === true)
                            PersonMenus.unblock(card.context, card.userId, card.name)
                        else
                            PersonMenus.block(card.context, card.userId, card.name)
                    }
                }
            }
        }
    }

    Column {
        id: body
        x: 16
        y: ring.y + ring.height + 8
        width: card.width - 32
        spacing: 4

        Row {
            width: parent.width
            spacing: 6
            AppText {
                id: nameText
                objectName: "profileName"
                width: Math.min(implicitWidth, parent.width - (botTag.visible ? botTag.width + 6 : 0))
                text: card.name
                textStyle: AppTypography.titleMedium
                color: AppTheme.colors.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                id: botTag
                visible: card.c.bot === true
                anchors.verticalCenter: nameText.verticalCenter
                width: botText.implicitWidth + 8
                height: 16
                radius: 3
                color: AppTheme.colors.accent
                AppText {
                    id: botText
                    anchors.centerIn: parent
                    text: "BOT"
                    textStyle: AppTypography.labelSmall
                    color: AppTheme.colors.onAccent
                    lineHeight: 1
                }
            }
        }
        AppText {
            objectName: "profileUsername"
            visible: card.username.length > 0
            width: parent.width
            text: "@" + card.username
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textSecondary
            elide: Text.ElideRight
        }
        AppText {
            objectName: "profileStatusText"
            visible: text.length > 0
            width: parent.width
            text: card.c.statusText ?? ""
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        // Loading: three bars.
        Column {
            objectName: "profileLoading"
            visible: card.state_ === "loading"
            topPadding: 8
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: "Loading profile"
            Repeater {
                model: [120, 220, 160]
                delegate: Rectangle {
                    required property int modelData
                    width: modelData
                    height: 10
                    radius: 5
                    color: AppTheme.colors.surfaceHigh
                }
            }
        }

        // Error.
        Column {
            objectName: "profileError"
            visible: card.state_ === "error"
            width: parent.width
            topPadding: 8
            spacing: 8
            AppText {
                width: parent.width
                text: card.errorText
                textStyle: AppTypography.bodySmall
                color: AppTheme.colors.danger
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "profileRetry"
                kind: "outlined"
                text: "Try again"
                onClicked: card.retryRequested()
            }
        }

        // Loaded.
        Column {
            objectName: "profileDetails"
            visible: card.state_ === "data"
            width: parent.width
            topPadding: 8
            spacing: 10

            Flow {
                width: parent.width
                spacing: 6
                visible: (card.c.roleName ?? "").length > 0 || (card.c.since ?? "").length > 0
                Pill {
                    objectName: "rolePill"
                    visible: (card.c.roleName ?? "").length > 0
                    text: card.c.roleName ?? ""
                    dot: card.c.roleColor !== undefined && card.c.roleColor !== null ? card.c.roleColor
                                                                                     : AppTheme.colors.textMuted
                }
                Pill {
                    objectName: "sincePill"
                    visible: (card.c.since ?? "").length > 0
                    text: "Since " + (card.c.since ?? "")
                    icon: "calendar_today"
                }
            }
            Rectangle {
                visible: card.c.hasSections === true
                width: parent.width
                height: 1
                color: AppTheme.colors.border
            }
            Column {
                visible: (card.c.bio ?? "").length > 0
                width: parent.width
                spacing: 4
                Heading { text: "ABOUT" }
                AppText {
                    objectName: "profileBio"
                    width: parent.width
                    text: card.c.bio ?? ""
                    textStyle: AppTypography.bodySmall
                    color: AppTheme.colors.text
                    wrapMode: Text.Wrap
                }
            }
            Column {
                visible: (card.c.mutualCount ?? -1) >= 0
                width: parent.width
                spacing: 6
                Heading {
                    objectName: "mutualHeading"
                    text: "MUTUAL SERVERS — " + (card.c.mutualCount ?? 0)
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: card.c.mutualTiles ?? []
                        delegate: ServerTile {
                            required property var modelData
                            label: modelData.initials
                            iconUrl: modelData.iconUrl
                            tip: modelData.name
                        }
                    }
                    ServerTile {
                        objectName: "moreServersTile"
                        readonly property int more: card.c.moreCount ?? 0
                        visible: more > 0
                        label: "+" + more
                        tip: more + " more"
                    }
                }
            }
            T.AbstractButton {
                id: messageRow
                objectName: "messageRow"
                visible: (card.c.messageLabel ?? "").length > 0
                width: parent.width
                implicitHeight: 36
                focusPolicy: Qt.StrongFocus
                text: card.c.messageLabel ?? ""
                Accessible.role: Accessible.Button
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: card.openConversation()
                background: Rectangle {
                    radius: 6
                    color: messageRow.hovered ? AppTheme.colors.hover : AppTheme.colors.surfaceHigh
                    FocusHalo { radius: 8; shown: messageRow.visualFocus }
                }
                contentItem: Row {
                    leftPadding: 10
                    spacing: 8
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chat_bubble"
                        size: 16
                        color: AppTheme.colors.textSecondary
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: messageRow.text
                        textStyle: AppTypography.bodySmall
                        color: AppTheme.colors.text
                        lineHeight: 1
                    }
                }
            }
        }
    }

    component RoundIconButton: T.AbstractButton {
        id: round
        property string iconName
        property string tip
        implicitWidth: 32
        implicitHeight: 32
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: tip
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        contentItem: MaterialIcon {
            name: round.iconName
            size: 18
            color: AppTheme.colors.text
        }
        background: Rectangle {
            radius: 16
            color: round.hovered || round.visualFocus ? AppTheme.colors.hover : AppTheme.colors.surfaceHigh
            FocusHalo { radius: 18; shown: round.visualFocus }
        }
        AppToolTip {
            visible: round.hovered && round.tip !== ""
            text: round.tip
        }
    }

    component Pill: Rectangle {
        id: pill
        property string text
        property string icon
        property color dot: "transparent"
        width: pillRow.implicitWidth + 16
        height: 22
        radius: 11
        color: AppTheme.colors.surfaceHigh
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 5
            Rectangle {
                visible: pill.icon.length === 0
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: pill.dot
            }
            MaterialIcon {
                visible: pill.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: pill.icon
                size: 12
                color: AppTheme.colors.textSecondary
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                textStyle: AppTypography.labelSmall
                color: AppTheme.colors.text
                lineHeight: 1
            }
        }
    }

    component Heading: AppText {
        width: parent ? parent.width : 0
        textStyle: AppTypography.labelSmall
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: AppTheme.colors.textSecondary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component ServerTile: Rectangle {
        id: tile
        property string label
        property string iconUrl
        property string tip
        width: 32
        height: 32
        radius: 8
        color: AppTheme.colors.surfaceHigh
        Accessible.role: Accessible.Graphic
        Accessible.name: tip
        AppText {
            anchors.centerIn: parent
            visible: tileImage.status !== Image.Ready
            text: tile.label
            textStyle: AppTypography.labelSmall
            color: AppTheme.colors.text
            lineHeight: 1
        }
        Image {
            id: tileImage
            anchors.fill: parent
            source: tile.iconUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
        HoverHandler { id: tileHover }
        AppToolTip {
            visible: tileHover.hovered
            text: tile.tip
        }
    }
}

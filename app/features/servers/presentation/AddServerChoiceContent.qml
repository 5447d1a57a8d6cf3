import QtQuick
import QtQuick.Layouts
import Ostrel

// The first page of adding a server: join by invite code, or create one, optionally from a
// template; the developer template can link a GitHub repository.
ColumnLayout {
    id: content
    objectName: "addServerChoice"
    property ServerSession session: AppContainer.serverSession
    property string chosenTemplate: ""
    property string chosenRepo: ""
    property var repos: []
    property bool loadingRepos: false
    property bool githubConnected: false
    property bool creating: false
    signal joinRequested()
    signal created(string serverId)

    spacing: 12

    function clear() {
        nameField.text = ""
        content.chosenTemplate = ""
        content.chosenRepo = ""
        content.creating = false
        focusField()
    }
    function focusField() { nameField.focusInput() }

    function chooseTemplate(type) {
        content.chosenTemplate = content.chosenTemplate === type ? "" : type
        content.chosenRepo = ""
        if (content.chosenTemplate === "dev" && !content.githubConnected && content.session) {
            content.session.githubConnectedFromView().then(result => {
                if (!result.ok || !result.value)
                    return
                content.githubConnected = true
                content.loadingRepos = true
                content.session.githubReposFromView().then(repos => {
                    content.loadingRepos = false
                    if (repos.ok)
                        content.repos = repos.value
                })
            })
        }
    }

    function create() {
        const name = nameField.text.trim()
        if (name.length === 0 || content.creating || !content.session)
            return
        content.creating = true
        content.session.servers.createServerFromView(name, content.chosenRepo, content.chosenTemplate).then(result => {
            content.creating = false
            if (result.ok)
                content.created(result.value.id)
        })
    }

    AppText {
        Layout.fillWidth: true
        text: "Create your own or join an existing one"
        textStyle: AppTypography.bodySmall
        color: AppTheme.colors.textSecondary
    }

    ChoiceCard {
        objectName: "joinCard"
        Layout.fillWidth: true
        iconName: "login"
        heading: "Join a Server"
        description: "Enter an invite code to join"
        trailingIcon: "chevron_right"
        onClicked: content.joinRequested()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.colors.border }
        AppText {
            text: "OR CREATE"
            textStyle: AppTypography.labelSmall
            color: AppTheme.colors.textMuted
            lineHeight: 1
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.colors.border }
    }

    Repeater {
        model: {
            const list = []
            for (const row of ServerRules.templates) {
                const type = row.type
                list.push({ icon: row.icon, name: row.name, description: row.description,
                            chosen: content.chosenTemplate === type, choose: () => content.chooseTemplate(type) })
            }
            return list
        }
        delegate: ChoiceCard {
            required property var modelData
            Layout.fillWidth: true
            iconName: modelData.icon
            heading: modelData.name
            description: modelData.description
            chosen: modelData.chosen
            onClicked: modelData.choose()
        }
    }

    ColumnLayout {
        visible: content.chosenTemplate === "dev"
        Layout.fillWidth: true
        spacing: 6

        AppText {
            visible: content.githubConnected
            text: "GITHUB REPOSITORY"
            textStyle: AppTypography.labelSmall
            color: AppTheme.colors.textMuted
        }
        AppSpinner {
            visible: content.githubConnected && content.loadingRepos
            size: 16
        }
        DesktopSelect {
            visible: content.githubConnected && !content.loadingRepos
            Layout.fillWidth: true
            value: content.chosenRepo
            options: {
                const list = [{ value: "", label: "None" }]
                for (const name of content.repos)
                    list.push({ value: name, label: name })
                return list
            }
            onChangeRequested: value => content.chosenRepo = value
        }
        AppText {
            visible: !content.githubConnected
            Layout.fillWidth: true
            text: "Connect GitHub in Settings to auto-link a repo"
            textStyle: AppTypography.bodySmall
            color: AppTheme.colors.textMuted
            wrapMode: Text.Wrap
        }
    }

    AppTextField {
        id: nameField
        objectName: "serverNameField"
        Layout.fillWidth: true
        label: "Server name"
        placeholderText: ServerRules.serverNameHint(content.chosenTemplate)
        onAccepted: content.create()
    }

    component ChoiceCard: Rectangle {
        id: card
        property string iconName
        property string heading
        property string description
        property string trailingIcon
        property bool chosen: false
        signal clicked()

        implicitHeight: 56
        radius: 8
        color: chosen ? AppTheme.colors.accentSoft : (cardMouse.containsMouse ? AppTheme.colors.hover : AppTheme.colors.surface)
        border.width: chosen ? 1.5 : 1
        border.color: chosen ? AppTheme.colors.accent : AppTheme.colors.border
        Accessible.role: Accessible.Button
        Accessible.name: heading

        RowLayout {
            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
            spacing: 12
            Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: 8
                color: card.chosen ? AppTheme.colors.accent : AppTheme.colors.surfaceHigh
                MaterialIcon {
                    anchors.centerIn: parent
                    name: card.iconName
                    size: 18
                    color: card.chosen ? AppTheme.colors.onAccent : AppTheme.colors.text
                }
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    width: parent.width
                    text: card.heading
                    textStyle: AppTypography.titleSmall
                    color: card.chosen ? AppTheme.colors.accent : AppTheme.colors.text
                    elide: Text.ElideRight
                }
                AppText {
                    width: parent.width
                    text: card.description
                    textStyle: AppTypography.bodySmall
                    color: AppTheme.colors.textSecondary
                    elide: Text.ElideRight
                }
            }
            MaterialIcon {
                visible: card.trailingIcon.length > 0
                name: card.trailingIcon
                size: 18
            }
        }
        MouseArea {
            id: cardMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.clicked()
        }
    }
}

import QtQuick
import Ostrel

// The root view. Every page is wrapped, from the outside: the theme's canvas (animations follow
// "a11y.reduced_motion" through Motion), the shortcut layer, the window frame, then the page the
// router shows: alone for the sign-in pages and the settings, inside the shell for the rest. Over all
// of it lies the window's overlay, where toasts and confirmations appear.
Rectangle {
    id: app
    objectName: "korvaApp"
    readonly property AppRouter router: AppContainer.router
    readonly property bool inShell: router.route.inShell
    readonly property Component page: pageFor(router.route.name)

    color: AppTheme.colors.bg

    GlobalShortcuts {
        anchors.fill: parent

        WindowTitleBar {
            anchors.fill: parent
            breadcrumb: app.router.breadcrumb

            Loader {
                anchors.fill: parent
                active: !app.inShell
                sourceComponent: app.page
            }
            Loader {
                id: shell
                anchors.fill: parent
                active: app.inShell
                sourceComponent: AppShell {
                    rail: Component {
                        ServerListSidebar {
                            unreadSource: AppContainer.unreadSource
                            user: AppContainer.auth.currentUser
                            bell: Component { NotificationBell {} }
                            onSettingsRequested: AppContainer.router.openSettings()
                        }
                    }
                    sidebar: Component {
                        ChannelListPanel {
                            serverId: AppContainer.serverSession.selectedServerId
                            visible: serverId.length > 0
                            unreadSource: AppContainer.unreadSource
                            user: AppContainer.auth.currentUser
                            onSettingsRequested: AppContainer.router.openSettings()
                        }
                    }
                }
            }
            Binding {
                target: shell.item
                property: "page"
                value: app.page
                when: shell.item !== null
            }
            Binding {
                target: shell.item
                property: "banner"
                value: connectionBanner
                when: shell.item !== null
            }
        }
    }

    WindowOverlay {
        anchors.fill: parent
    }

    Component {
        id: emptyChannel
        EmptyChannelView {}
    }
    Component {
        id: login
        LoginScreen {}
    }
    Component {
        id: register
        RegisterScreen {}
    }
    Component {
        id: forgotPassword
        ForgotPasswordScreen {}
    }
    Component {
        id: settings
        SettingsRoute {}
    }
    Component {
        id: connectionBanner
        ConnectionBanner {}
    }
    Component {
        id: channelPage
        ChannelScreen {
            id: channelScreen
            readonly property var routeParams: AppContainer.router.route.params
            readonly property var cached: {
                AppContainer.serverSession.channelCache.revision
                return AppContainer.serverSession.channelCache.channel(channelId)
            }
            readonly property string serverId: AppContainer.serverSession.selectedServerId
            channelId: routeParams.channelId || ""
            channelName: cached ? cached.name : ""
            channelType: cached ? cached.type : "text"
            serverSelected: serverId !== ""
            currentUserId: AppContainer.auth.currentUser ? AppContainer.auth.currentUser.id : ""
            store: held.store
            // The slots are built inside the screen, so they read the route and the session directly.
            composer: Component {
                MessageInput {
                    readonly property var routeParams: AppContainer.router.route.params
                    channelId: routeParams.channelId || ""
                    serverId: AppContainer.serverSession.selectedServerId
                    store: AppContainer.messagesFor(channelId)
                }
            }
            membersPanel: Component {
                MembersPanel {
                    serverId: AppContainer.serverSession.selectedServerId
                }
            }
            // The channel being read is not counted as unread.
            function markRead() {
                if (channelId === "")
                    return
                AppContainer.notifications.setActiveChannel(channelId)
                AppContainer.notifications.clearChannelUnread(channelId)
            }
            onChannelIdChanged: markRead()
            Component.onCompleted: markRead()
            Component.onDestruction: AppContainer.notifications.clearActiveChannel(channelId)
            MessagesHandle {
                id: held
                channelId: channelScreen.channelId
            }
        }
    }

    // The page of a route; none (an empty box) for pages this build does not have.
    function pageFor(name: string): Component {
        switch (name) {
        case "home":
            return emptyChannel
        case "login":
            return login
        case "register":
            return register
        case "forgotPassword":
            return forgotPassword
        case "channel":
            return channelPage
        case "settings":
            return settings
        default:
            return null
        }
    }
}

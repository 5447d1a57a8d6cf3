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
        active: app.router.loggedIn
        channelOpen: app.router.route.name === "channel" || app.router.route.name === "dm"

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
                        Item {
                            ChannelListPanel {
                                anchors.fill: parent
                                serverId: AppContainer.serverSession.selectedServerId
                                visible: serverId.length > 0
                                unreadSource: AppContainer.unreadSource
                                user: AppContainer.auth.currentUser
                                onSettingsRequested: AppContainer.router.openSettings()
                            }
                            // Without a server the sidebar holds the conversations.
                            Loader {
                                anchors.fill: parent
                                active: AppContainer.serverSession.selectedServerId.length === 0
                                sourceComponent: DmListPanel {
                                    user: AppContainer.auth.currentUser
                                    onSettingsRequested: AppContainer.router.openSettings()
                                }
                            }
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

    LiveAnnouncer {}
    UpdateDialogHost {}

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
        id: settingsPage
        SettingsShell {}
    }
    Component {
        id: connectionBanner
        ConnectionBanner {}
    }
    Component {
        id: friendsPage
        FriendsScreen {}
    }
    Component {
        id: dmPage
        // Keyed by the route: another conversation is another page.
        DmPage {
            pageKey: AppContainer.router.route.key
        }
    }
    Component {
        id: pullsPage
        PrReviewScreen {
            // The route's key is "pulls-" followed by the server id.
            serverId: AppContainer.router.route.key.substring(6)
        }
    }
    Component {
        id: channelPage
        // Keyed by the route: another channel is another page.
        ChannelPage {
            pageKey: AppContainer.router.route.key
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
            return settingsPage
        case "friends":
            return friendsPage
        case "dm":
            return dmPage
        case "pulls":
            return pullsPage
        default:
            return null
        }
    }
}

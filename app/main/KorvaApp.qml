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
                sourceComponent: AppShell {}
            }
            Binding {
                target: shell.item
                property: "page"
                value: app.page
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
        id: channelPage
        ChannelScreen {
            id: channelScreen
            readonly property var routeParams: AppContainer.router.route.params
            channelId: routeParams.channelId || ""
            store: held.store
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
        case "channel":
            return channelPage
        default:
            return null
        }
    }
}

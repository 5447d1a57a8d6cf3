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
                source: "SignedInShell.qml"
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

    LiveAnnouncer {}
    UpdateDialogHost {}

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

    // The signed-in pages, made on first use. Naming their types in this file would load them, and
    // every type they name, before the sign-in screen's first frame.
    property var madePages: ({})
    function madePage(file: string): Component {
        if (!madePages[file])
            madePages[file] = Qt.createComponent(file)
        return madePages[file]
    }

    // The page of a route; none (an empty box) for pages this build does not have.
    function pageFor(name: string): Component {
        switch (name) {
        case "home":
            return madePage("../features/messages/presentation/EmptyChannelView.qml")
        case "login":
            return login
        case "register":
            return register
        case "forgotPassword":
            return forgotPassword
        case "channel":
            return madePage("pages/ChannelRoutePage.qml")
        case "settings":
            return madePage("../features/settings/presentation/SettingsShell.qml")
        case "friends":
            return madePage("../features/friends/presentation/FriendsScreen.qml")
        case "dm":
            return madePage("pages/DmRoutePage.qml")
        case "pulls":
            return madePage("pages/PullsRoutePage.qml")
        default:
            return null
        }
    }
}

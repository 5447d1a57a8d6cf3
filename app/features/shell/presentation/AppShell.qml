import QtQuick
import Ostrel

// The signed-in application around the current page: the connection banner on top, then the
// panes: server rail, sidebar with its splitter, and the page. Too narrow a window shows only a
// note asking for more room. Notification toasts lie over all of it.
Item {
    id: shell
    // The page the router shows inside the shell.
    property Component page: null
    // Content of the sidebar (the channel list of the selected server, or the conversations).
    property Component sidebar: null
    // The server rail at the far left.
    property Component rail: null
    // The strip above the panes (the connection banner).
    property Component banner: null

    readonly property int minimumWidth: 720
    readonly property bool narrow: width < minimumWidth
    readonly property PaneLayoutNotifier panes: AppContainer.paneLayout

    // Picking a server in the rail shows its channels and goes home; picking "Direct Messages"
    // (an empty id) only switches the sidebar.
    function _selectServer(serverId: string) {
        AppContainer.serverSession.selectedServerId = serverId
        if (serverId.length > 0)
            AppContainer.router.go("/home")
    }

    // The regions shown, in the order F6 visits them: the innermost ones, in the order of the items.
    function regions(): list<Item> {
        const found = []
        const walk = item => {
            if (!item.visible)
                return
            const before = found.length
            const kids = item.children
            for (let i = 0; i < kids.length; ++i)
                walk(kids[i])
            const region = item as FocusRegion
            if (region && found.length === before)
                found.push(region)
        }
        walk(body)
        return found
    }
    function cycleRegions(forward: bool) {
        const all = regions()
        if (all.length === 0)
            return
        const focused = shell.Window.activeFocusItem
        let at = -1
        for (let i = 0; i < all.length && focused; ++i) {
            if ((all[i] as FocusRegion).contains(focused))
                at = i
        }
        const next = at < 0 ? (forward ? 0 : all.length - 1) : (at + (forward ? 1 : all.length - 1)) % all.length
        ;(all[next] as FocusRegion).enter()
    }
    RegionTabKeeper {
        window: shell.Window.window
        enabled: !shell.narrow
    }
    Shortcut {
        sequence: "F6"
        enabled: !shell.narrow
        onActivated: shell.cycleRegions(true)
    }
    Shortcut {
        sequence: "Shift+F6"
        enabled: !shell.narrow
        onActivated: shell.cycleRegions(false)
    }
    // After sign-in the keyboard starts on the current server of the rail; a page that takes the
    // keyboard itself (a channel's composer) does so after this.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            const focused = shell.Window.activeFocusItem
            if (!focused || !shell.regions().some(r => (r as FocusRegion).contains(focused)))
                railRegion.enter()
        }
    }

    Loader {
        id: bannerLoader
        anchors { left: parent.left; right: parent.right; top: parent.top }
        sourceComponent: shell.banner
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: bannerLoader.bottom; bottom: parent.bottom }

        NarrowFallback {
            anchors.fill: parent
            visible: shell.narrow
            minimumWidth: shell.minimumWidth
        }

        Row {
            anchors.fill: parent
            visible: !shell.narrow

            FocusRegion {
                id: railRegion
                objectName: "railRegion"
                regionName: "Servers"
                width: railLoader.width
                height: parent.height
                Loader {
                    id: railLoader
                    height: parent.height
                    sourceComponent: shell.rail
                }
            }
            Connections {
                target: railLoader.item
                ignoreUnknownSignals: true
                function onServerSelected(serverId: string) { shell._selectServer(serverId) }
            }
            Rectangle {
                id: sidebarPane
                visible: !shell.panes.sidebarCollapsed
                width: shell.panes.sidebarWidth
                height: parent.height
                color: AppTheme.colors.surface
                FocusRegion {
                    objectName: "sidebarRegion"
                    regionName: "Channels"
                    anchors.fill: parent
                    Loader {
                        anchors.fill: parent
                        sourceComponent: shell.sidebar
                    }
                }
            }
            PaneSplitter {
                visible: sidebarPane.visible
                height: parent.height
                currentWidth: shell.panes.sidebarWidth
                minimumWidth: 180
                maximumWidth: 420
                paneOnLeft: true
                onWidthRequested: w => shell.panes.setSidebarWidth(w)
                onDragFinished: shell.panes.persist()
                onResetRequested: shell.panes.resetSidebarWidth()
            }
            Loader {
                width: parent.width - railRegion.width - (sidebarPane.visible ? sidebarPane.width + 1 : 0)
                height: parent.height
                sourceComponent: shell.page
            }
        }
    }

    // Over everything else: the notification toasts in the top right corner.
    NotificationToastOverlay {
        anchors.fill: parent
    }
}

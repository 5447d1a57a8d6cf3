import QtQuick
import Ostrel

// One region of the window that F6 and Shift+F6 step between (the server rail, the channel list, the
// messages, the composer, the members). Entering a region puts the keyboard on its `entry` when that
// is shown, else on the item marked current inside it (a control with `regionCurrent` set), else on
// its first focusable item; a region with nothing focusable takes the keyboard itself and shows the
// halo, so the keyboard is never lost on a page with nothing to press.
FocusScope {
    id: region
    // A name the screen reader reads when the region itself has the keyboard.
    property string regionName
    // The item to focus on entering, or null.
    property Item entry: null
    // Marks the region for RegionTabKeeper, which keeps Tab inside it.
    readonly property bool isFocusRegion: true

    Accessible.role: Accessible.Pane
    Accessible.name: regionName

    function contains(item: Item): bool {
        return _inside(item, region)
    }
    function _inside(item: Item, container: Item): bool {
        for (let p = item; p; p = p.parent) {
            if (p === container)
                return true
        }
        return false
    }

    function enter() {
        if (entry && entry.visible) {
            entry.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const current = _current(region)
        if (current) {
            current.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const first = region.nextItemInFocusChain(true)
        if (first && first !== region && contains(first))
            first.forceActiveFocus(Qt.TabFocusReason)
        else
            region.forceActiveFocus(Qt.TabFocusReason)
    }

    // Arrows inside a region walk the Tab order but stop at the ends of the region, or of the
    // list they are in (`container`) when one is given.
    function step(from, forward, container) {
        const next = from.nextItemInFocusChain(forward)
        if (!next || next === from)
            return false
        let bounds = region
        if (container)
            bounds = container
        if (!_inside(next, bounds))
            return false
        if (forward)
            next.forceActiveFocus(Qt.TabFocusReason)
        else
            next.forceActiveFocus(Qt.BacktabFocusReason)
        return true
    }

    function _current(item: Item): Item {
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const kid = kids[i]
            if (!kid.visible)
                continue
            if (kid.activeFocusOnTab && kid.regionCurrent === true)
                return kid
            const found = _current(kid)
            if (found)
                return found
        }
        return null
    }

    // The region itself has the keyboard only when it holds nothing focusable.
    FocusHalo {
        anchors.margins: 2
        radius: 0
        shown: region.Window.activeFocusItem === region
    }
}

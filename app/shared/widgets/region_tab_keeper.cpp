#include "shared/widgets/region_tab_keeper.h"

#include <QKeyEvent>

namespace {

bool inside(const QQuickItem *item, const QQuickItem *container)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p == container)
            return true;
    }
    return false;
}

// A focus chain can be long (a message list) but never this long; the cap only guards against a
// chain that loops without coming back to where it started.
constexpr int maxSteps = 2000;

} // namespace

void RegionTabKeeper::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

QQuickItem *RegionTabKeeper::regionOf(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->property("isFocusRegion").toBool())
            return p;
    }
    return nullptr;
}

QQuickItem *RegionTabKeeper::nextWithin(QQuickItem *region, QQuickItem *from, bool forward)
{
    QQuickItem *next = from->nextItemInFocusChain(forward);
    if (next && next != from && inside(next, region))
        return next;
    // Past the end: wrap to the other end of the region, found by walking the chain from the
    // region's side in the opposite direction until it leaves the region.
    QQuickItem *edge = from;
    QQuickItem *probe = from;
    for (int i = 0; i < maxSteps; ++i) {
        probe = probe->nextItemInFocusChain(!forward);
        if (!probe || probe == from || !inside(probe, region))
            break;
        edge = probe;
    }
    return edge;
}

bool RegionTabKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_enabled || watched != m_window || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    QQuickItem *focused = m_window->activeFocusItem();
    QQuickItem *region = focused ? regionOf(focused) : nullptr;
    if (!region)
        return false;
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    QQuickItem *target = nextWithin(region, focused, forward);
    if (target && target != focused)
        target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

/*
 * Holds the pane layout as one value, m_layout, read from the store at construction and afterwards
 * replaced only through update(), which signals real changes. Toggles and resets write to the
 * store at once. The width setters change memory only, so a caller that uses them during a drag
 * has to call persist() when it ends.
 */
#include "core/layout/pane_layout_provider.h"

#include "core/platform/key_value_store.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const auto kSidebarWidth = u"pane.sidebar.width"_s;
const auto kMembersWidth = u"pane.members.width"_s;
const auto kSidebarCollapsed = u"pane.sidebar.collapsed"_s;
const auto kMembersVisible = u"pane.members.visible"_s;
} // namespace

PaneLayoutNotifier::PaneLayoutNotifier(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    if (rememberWidths()) {
        // A stored width is clamped on reading: 500 becomes 420 for the sidebar, and a missing one
        // becomes 240. With remembering off, both widths keep the defaults of PaneLayout.
        m_layout.sidebarWidth = std::clamp(m_store.getDouble(kSidebarWidth).value_or(kDefaultWidth), kSidebarMin, kSidebarMax);
        m_layout.membersWidth = std::clamp(m_store.getDouble(kMembersWidth).value_or(kDefaultWidth), kMembersMin, kMembersMax);
    }
    m_layout.sidebarCollapsed = m_store.getBool(kSidebarCollapsed).value_or(false);
    m_layout.membersVisible = m_store.getBool(kMembersVisible).value_or(true);
}

bool PaneLayoutNotifier::rememberWidths() const
{
    // Read from the store on each call, so a changed preference takes effect at the next
    // persist(). It counts as on when nothing is stored.
    return m_store.getBool(u"remember_panel_widths"_s).value_or(true);
}

void PaneLayoutNotifier::update(const PaneLayout &next)
{
    // Dragging on past a limit clamps to the same width each time, so only the first such step
    // signals.
    if (next == m_layout)
        return;
    m_layout = next;
    emit layoutChanged();
}

void PaneLayoutNotifier::toggleSidebar()
{
    auto next = m_layout;
    next.sidebarCollapsed = !next.sidebarCollapsed;
    update(next);
    persist();
}

void PaneLayoutNotifier::toggleMembers()
{
    auto next = m_layout;
    next.membersVisible = !next.membersVisible;
    update(next);
    persist();
}

void PaneLayoutNotifier::setSidebarWidth(double width)
{
    auto next = m_layout;
    next.sidebarWidth = std::clamp(width, kSidebarMin, kSidebarMax);
    update(next);
}

void PaneLayoutNotifier::setMembersWidth(double width)
{
    auto next = m_layout;
    next.membersWidth = std::clamp(width, kMembersMin, kMembersMax);
    update(next);
}

void PaneLayoutNotifier::resetSidebarWidth()
{
    auto next = m_layout;
    next.sidebarWidth = kDefaultWidth;
    update(next);
    persist();
}

void PaneLayoutNotifier::resetMembersWidth()
{
    auto next = m_layout;
    next.membersWidth = kDefaultWidth;
    update(next);
    persist();
}

void PaneLayoutNotifier::persist()
{
    // Layout writes are best effort: a failure costs the remembered layout, nothing else.
    try {
        // With remembering off, widths already in the store are left as they are, neither updated
        // nor removed.
        if (rememberWidths()) {
            m_store.setValue(kSidebarWidth, m_layout.sidebarWidth);
            m_store.setValue(kMembersWidth, m_layout.membersWidth);
        }
        m_store.setValue(kSidebarCollapsed, m_layout.sidebarCollapsed);
        m_store.setValue(kMembersVisible, m_layout.membersVisible);
    } catch (...) {
    }
}

double PaneLayoutNotifier::draggedWidth(double current, double dx, double minimum, double maximum, bool paneOnLeft)
{
    // From 240 with dx 30, a pane left of its handle becomes 270 and one to the right 210, before
    // clamping. Nothing is stored here; the caller passes the result to a setter. The minimum must
    // not exceed the maximum, as std::clamp requires.
    return std::clamp(current + (paneOnLeft ? dx : -dx), minimum, maximum);
}

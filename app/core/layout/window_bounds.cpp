#include "core/layout/window_bounds.h"

#include "core/platform/key_value_store.h"
#include "core/platform/window_manager.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

WindowBounds::WindowBounds(WindowManager &window, KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_store(store)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDebounceMs);
    connect(&m_timer, &QTimer::timeout, this, &WindowBounds::saveWindowBounds);
    // The window can go before this does (the services are cleared at exit while the
    // application's last turns still run): a save due then has nothing left to read.
    connect(&window, &QObject::destroyed, this, [this] {
        m_windowGone = true;
        m_timer.stop();
    });
}

void WindowBounds::followWindowEvents()
{
    connect(&m_window, &WindowManager::resized, this, &WindowBounds::scheduleSaveWindowBounds);
    connect(&m_window, &WindowManager::maximized, this, &WindowBounds::scheduleSaveWindowBounds);
    connect(&m_window, &WindowManager::unmaximized, this, &WindowBounds::scheduleSaveWindowBounds);
}

void WindowBounds::scheduleSaveWindowBounds()
{
    m_timer.start();
}

void WindowBounds::saveWindowBounds()
{
    if (m_saving || m_windowGone)
        return;
    m_saving = true;
    const auto done = qScopeGuard([this] { m_saving = false; });
    try {
        const bool maximized = m_window.isMaximized();
        std::optional<QSizeF> size;
        if (maximized) {
            // The restored size stays as stored; only the flag can have changed.
            if (m_lastMaximized == true)
                return;
        } else {
            size = m_window.size();
            if (m_lastWidth == size->width() && m_lastHeight == size->height() && m_lastMaximized == maximized)
                return;
        }
        m_store.setValue(u"window.maximized"_s, maximized);
        m_lastMaximized = maximized;
        if (size) {
            m_store.setValue(u"window.width"_s, size->width());
            m_store.setValue(u"window.height"_s, size->height());
            m_lastWidth = size->width();
            m_lastHeight = size->height();
        }
    } catch (...) {
        // A failed save is retried by the next window event.
    }
}

/*
 * Sends the frame's button and drag actions to the registered WindowManager, and to the given
 * QWindow only when there is none. With a manager the window argument is ignored; without one, a
 * null window makes the call do nothing.
 */
#include "core/platform/window_controls.h"

#include "core/platform/platform_services.h"
#include "core/platform/window_manager.h"

#include <QWindow>

WindowManager *WindowControls::manager()
{
    PlatformServices &services = PlatformServices::instance();
    return services.hasWindowManager() ? &services.windowManager() : nullptr;
}

void WindowControls::toggleMaximized(QWindow *window) const
{
    if (WindowManager *wm = manager()) {
        if (wm->isMaximized())
            wm->unmaximize();
        else
            wm->maximize();
        return;
    }
    if (!window)
        return;
    // The states are flags and can be combined, so a window that is both minimized and maximized
    // goes back to normal here.
    if (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        window->showNormal();
    else
        window->showMaximized();
}

void WindowControls::minimize(QWindow *window) const
{
    if (WindowManager *wm = manager())
        wm->minimize();
    else if (window)
        window->showMinimized();
}

void WindowControls::close(QWindow *window) const
{
    if (WindowManager *wm = manager())
        wm->close();
    else if (window)
        window->close();
}

void WindowControls::startMove(QWindow *window) const
{
    if (WindowManager *wm = manager())
        wm->startSystemMove();
    else if (window)
        window->startSystemMove();
}

void WindowControls::startResize(QWindow *window, int edges) const
{
    // The edges arrive as a plain integer holding the flag bits: top (1) and left (2) together are
    // 3.
    if (WindowManager *wm = manager())
        wm->startSystemResize(Qt::Edges(edges));
    else if (window)
        window->startSystemResize(Qt::Edges(edges));
}

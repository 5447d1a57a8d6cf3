/*
 * Drives one QQuickWindow, made hidden in the constructor, and turns its change notifications into
 * the WindowManager signals. Callbacks that want to show the window queue in m_waiting until
 * markReady runs them; from then on they run at once. A close passes through the event filter,
 * which holds it back while prevent-close is on and destroy has not been called. The window sits
 * in a QPointer, so the calls that check it first do nothing once it is gone.
 */
#include "core/platform/quick_window_manager.h"

#include <QCloseEvent>

QuickWindowManager::QuickWindowManager(QObject *parent)
    : WindowManager(parent)
    , m_window(new QQuickWindow)
{
    m_window->installEventFilter(this);
    connect(m_window, &QWindow::widthChanged, this, &WindowManager::resized);
    connect(m_window, &QWindow::heightChanged, this, &WindowManager::resized);
    // Maximized and full screen count as one state, so going from one to the other emits nothing,
    // while minimizing a maximized window emits unmaximized.
    connect(m_window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        const bool now = state == Qt::WindowMaximized || state == Qt::WindowFullScreen;
        if (now == m_wasMaximized)
            return;
        m_wasMaximized = now;
        emit(now ? maximized() : unmaximized());
    });
    connect(m_window, &QWindow::activeChanged, this, [this] { emit focusChanged(m_window->isActive()); });
}

QuickWindowManager::~QuickWindowManager()
{
    // Deleting the window sends it events; this object is half gone by then and must not see them.
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    delete m_window;
}

void QuickWindowManager::applyOptions(const WindowOptions &options)
{
    Qt::WindowFlags flags = Qt::Window;
    if (options.hideTitleBar)
        flags |= Qt::FramelessWindowHint;
    m_window->setFlags(flags);
    m_window->setTitle(options.title);
    m_window->setColor(options.background);
    m_window->setMinimumSize(options.minimumSize.toSize());
    // The size is raised to the minimum in each dimension: 900x700 with a minimum of 1000x640
    // becomes 1000x700.
    m_window->resize(options.size.toSize().expandedTo(options.minimumSize.toSize()));
}

void QuickWindowManager::whenReadyToShow(std::function<void()> onReady)
{
    if (m_ready) {
        onReady();
        return;
    }
    m_waiting.push_back(std::move(onReady));
}

void QuickWindowManager::markReady()
{
    if (m_ready)
        return;
    m_ready = true;
    // The list is moved out before the loop, so a callback that calls whenReadyToShow does not
    // touch the vector being walked; m_ready is already set, so its request runs at once.
    auto waiting = std::move(m_waiting);
    for (auto &callback : waiting)
        callback();
}

void QuickWindowManager::show()
{
    if (m_window)
        m_window->setVisible(true);
}

void QuickWindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void QuickWindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->requestActivate();
}

void QuickWindowManager::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void QuickWindowManager::maximize()
{
    if (m_window)
        m_window->showMaximized();
}

void QuickWindowManager::unmaximize()
{
    if (m_window)
        m_window->showNormal();
}

bool QuickWindowManager::isMaximized() const
{
    return m_window && (m_window->windowState() == Qt::WindowMaximized || m_window->windowState() == Qt::WindowFullScreen);
}

bool QuickWindowManager::isVisible() const
{
    return m_window && m_window->isVisible();
}

QSizeF QuickWindowManager::size() const
{
    return m_window ? QSizeF(m_window->size()) : QSizeF();
}

void QuickWindowManager::close()
{
    if (m_window)
        m_window->close();
}

void QuickWindowManager::destroy()
{
    // Set before the window is torn down, so that a close event arriving from here on is not held
    // back by prevent-close.
    m_destroying = true;
    if (m_window) {
        m_window->hide();
        m_window->destroy();
    }
}

void QuickWindowManager::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
}

void QuickWindowManager::startSystemMove()
{
    if (m_window)
        m_window->startSystemMove();
}

void QuickWindowManager::startSystemResize(Qt::Edges edges)
{
    if (m_window)
        m_window->startSystemResize(edges);
}

bool QuickWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    // Ignoring the event tells Qt the close was refused, and returning true keeps the window from
    // seeing it; whoever listens to closeRequested decides what follows.
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose && !m_destroying) {
        event->ignore();
        emit closeRequested();
        return true;
    }
    return WindowManager::eventFilter(watched, event);
}

#pragma once

#include <QObject>
#include <functional>

class WindowManager;
class TrayService;
class KeyValueStore;
class WindowBounds;

// Reacts to the window and the tray around the application: the tray icon and its menu, closing to
// the tray, and remembering the window's bounds.
class KorvaAppShell : public QObject {
    Q_OBJECT

public:
    using QuitFunction = std::function<void()>;

    KorvaAppShell(WindowManager &window, TrayService *tray, KeyValueStore &store, WindowBounds &bounds,
                  QuitFunction quit, std::function<bool()> isQuitting, QObject *parent = nullptr);

    // Registers as listener of window and tray and sets the tray up.
    void start();
    bool isTrayReady() const { return m_trayReady; }

private:
    void onCloseRequested();
    void showWindow();

    WindowManager &m_window;
    TrayService *m_tray;
    KeyValueStore &m_store;
    WindowBounds &m_bounds;
    QuitFunction m_quit;
    std::function<bool()> m_isQuitting;
    bool m_trayReady = false;
};

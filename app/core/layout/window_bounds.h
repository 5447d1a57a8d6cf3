#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

class WindowManager;
class KeyValueStore;

// Remembers the window's size and maximized state for the next start. Saves are debounced: a burst
// of resize events writes once, 400 ms after the last one, and an unchanged state is not rewritten.
class WindowBounds : public QObject {
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 400;

    WindowBounds(WindowManager &window, KeyValueStore &store, QObject *parent = nullptr);

    // Restarts the 400 ms timer; its expiry saves.
    void scheduleSaveWindowBounds();
    // Writes what changed. Failures are swallowed: the next window event tries again.
    void saveWindowBounds();
    // Saves on every resize, maximize and unmaximize of the window.
    void followWindowEvents();

    bool isSavePending() const { return m_timer.isActive(); }

private:
    WindowManager &m_window;
    KeyValueStore &m_store;
    QTimer m_timer;
    bool m_windowGone = false;
    bool m_saving = false;
    std::optional<double> m_lastWidth;
    std::optional<double> m_lastHeight;
    std::optional<bool> m_lastMaximized;
};

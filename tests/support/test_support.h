/*
 * Gives tests a window and an app container that need neither a screen nor stored settings.
 * FakeWindow answers the WindowManager calls from public fields, which a test can set or read
 * directly, and emits the signals a real window would send. Everything happens synchronously
 * inside the call.
 */
#pragma once

#include "core/platform/key_value_store.h"
#include "core/platform/window_manager.h"
#include "core/state/app_container.h"

#include <memory>

// A window that only records what was asked of it, for rules that depend on the window's state.
class FakeWindow final : public WindowManager {
    Q_OBJECT
public:
    QSizeF currentSize{1280, 800};
    bool maximizedFlag = false;
    bool visible = false;
    bool destroyed = false;
    int moves = 0;
    QList<Qt::Edges> resizes;

    void applyOptions(const WindowOptions &options) override { currentSize = options.size; }
    // Runs the callback before returning, so callers must have finished their own setup by then.
    void whenReadyToShow(std::function<void()> onReady) override { onReady(); }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    void focus() override {}
    void minimize() override {}
    void maximize() override { setMaximized(true); }
    void unmaximize() override { setMaximized(false); }
    bool isMaximized() const override { return maximizedFlag; }
    bool isVisible() const override { return visible; }
    QSizeF size() const override { return currentSize; }
    // Only announces the request; destroyed changes when destroy() is called.
    void close() override { emit closeRequested(); }
    void destroy() override { destroyed = true; }
    void setPreventClose(bool) override {}
    void startSystemMove() override { ++moves; }
    void startSystemResize(Qt::Edges edges) override { resizes << edges; }

    void resizeTo(QSizeF size) { currentSize = size; emit resized(); }
    void setMaximized(bool on)
    {
        // Repeating the current state emits nothing, so listeners see real changes only.
        if (on == maximizedFlag)
            return;
        maximizedFlag = on;
        emit(on ? maximized() : unmaximized());
    }
};

// A fresh in-memory store and state container, installed as the process's container.
struct ContainerFixture {
    // Must stay above container, whose initialiser uses it; members are built in this order and
    // destroyed in reverse.
    MemoryStore store;
    std::unique_ptr<AppContainer> container = std::make_unique<AppContainer>(store);
};

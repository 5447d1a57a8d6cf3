#pragma once

#include "core/platform/window_manager.h"

#include <QPointer>
#include <QQuickWindow>
#include <vector>

// The window manager of desktop builds: one frameless QQuickWindow whose title bar and caption
// buttons the client draws itself.
class QuickWindowManager : public WindowManager {
    Q_OBJECT

public:
    explicit QuickWindowManager(QObject *parent = nullptr);
    ~QuickWindowManager() override;

    void applyOptions(const WindowOptions &options) override;
    void whenReadyToShow(std::function<void()> onReady) override;
    void show() override;
    void hide() override;
    void focus() override;
    void minimize() override;
    void maximize() override;
    void unmaximize() override;
    bool isMaximized() const override;
    bool isVisible() const override;
    QSizeF size() const override;
    void close() override;
    void destroy() override;
    void setPreventClose(bool prevent) override;
    void startSystemMove() override;
    void startSystemResize(Qt::Edges edges) override;
    QQuickWindow *quickWindow() const override { return m_window; }

    // Called once the root view sits in the window; releases whoever waits to show it.
    void markReady();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QQuickWindow> m_window;
    bool m_ready = false;
    bool m_preventClose = false;
    bool m_destroying = false;
    bool m_wasMaximized = false;
    std::vector<std::function<void()>> m_waiting;
};

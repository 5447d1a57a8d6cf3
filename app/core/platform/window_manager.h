#pragma once

#include <QColor>
#include <QObject>
#include <QSizeF>
#include <functional>

class QQuickWindow;

struct WindowOptions {
    QSizeF size{1280, 800};
    QSizeF minimumSize{1000, 640};
    QColor background{Qt::black};
    QString title;
    bool hideTitleBar = true;
};

// The main window as the client sees it. The window is created hidden, configured, and shown by the
// caller once it is ready, so the first visible frame already has the remembered size.
class WindowManager : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void applyOptions(const WindowOptions &options) = 0;
    // Runs `onReady` once the window has its content and can be shown (at once when it already has).
    virtual void whenReadyToShow(std::function<void()> onReady) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isVisible() const = 0;
    virtual QSizeF size() const = 0;
    // Asks to close: with prevent-close on, only `closeRequested` is emitted.
    virtual void close() = 0;
    // Closes for good, whatever prevent-close says.
    virtual void destroy() = 0;
    virtual void setPreventClose(bool prevent) = 0;
    // The desktop moves (or resizes) the window with the pointer until the button is released.
    virtual void startSystemMove() = 0;
    virtual void startSystemResize(Qt::Edges edges) = 0;
    // The Quick window, for the real implementation; none for fakes.
    virtual QQuickWindow *quickWindow() const { return nullptr; }

signals:
    void resized();
    void maximized();
    void unmaximized();
    void closeRequested();
    void focusChanged(bool focused);
};

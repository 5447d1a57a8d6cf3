#pragma once

#include <QObject>
#include <QQmlEngine>

class QWindow;
class WindowManager;

// The window frame's buttons and drag areas, for QML: each acts on the host's window manager, or,
// where the host registered none (a page rendered on its own), on the given window directly.
class WindowControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static WindowControls *create(QQmlEngine *, QJSEngine *) { return new WindowControls; }

    // Unmaximizes a maximized window, maximizes any other.
    Q_INVOKABLE void toggleMaximized(QWindow *window) const;
    Q_INVOKABLE void minimize(QWindow *window) const;
    Q_INVOKABLE void close(QWindow *window) const;
    // Hands the pointer to the desktop, which moves (or resizes by `edges`) the window until the
    // button is released.
    Q_INVOKABLE void startMove(QWindow *window) const;
    Q_INVOKABLE void startResize(QWindow *window, int edges) const;

private:
    static WindowManager *manager();
};

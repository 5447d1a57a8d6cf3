#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

// Keeps Tab and Shift+Tab inside the focus region that holds the keyboard, wrapping at its ends,
// so Tab walks the controls of one pane and F6 is how one leaves it. Qt Quick moves focus on Tab
// at the focused item before any ancestor sees the key, so this has to watch the window itself.
// Outside every region (dialogs, the sign-in page) Tab behaves as usual.
class RegionTabKeeper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool enabled MEMBER m_enabled NOTIFY enabledChanged)

public:
    using QObject::QObject;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // The innermost region holding `item`: an ancestor whose `isFocusRegion` property is true.
    static QQuickItem *regionOf(QQuickItem *item);
    // The item Tab (forward) or Shift+Tab goes to from `from`, staying within `region`.
    static QQuickItem *nextWithin(QQuickItem *region, QQuickItem *from, bool forward);

signals:
    void windowChanged();
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
    bool m_enabled = true;
};

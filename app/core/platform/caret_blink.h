#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

// Lets the text caret blink only while someone is using the window, as GNOME and KDE do: after a
// few seconds without a key or a click it stays lit. A blinking caret repaints the window twice a
// second; on a software renderer that is most of an idle client's CPU.
//
// The blink itself is Qt's (its text items follow the application's cursor flash time); this
// only sets that time to 0 while resting and back to the desktop's value on the next input.
class CaretBlinkLimiter : public QObject {
    Q_OBJECT

public:
    // `flashTime` is the desktop's full blink period (0: the desktop does not blink at all);
    // `rest` how long the caret keeps blinking after the last input.
    CaretBlinkLimiter(int flashTime, std::chrono::milliseconds rest, QObject *parent = nullptr);
    ~CaretBlinkLimiter() override;

    // Watches the whole application's input.
    static CaretBlinkLimiter *install(QObject *parent);

    // The desktop's blink timeout: GTK's "gtk-cursor-blink-timeout" (seconds) from its settings
    // file when set, else the 10 seconds GNOME and GTK use; no timeout when blinking is off there.
    static std::chrono::milliseconds desktopRest();

    bool resting() const { return m_resting; }
    // Marks input: blinking again and the rest postponed.
    void wake();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rest();

    int m_flashTime;
    QTimer m_restTimer;
    bool m_resting = false;
};

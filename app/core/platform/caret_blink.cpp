/*
 * Switches Qt's cursor flash time between the desktop's value and 0. An event filter on the
 * application passes input to wake(), which restarts a single-shot timer; when that runs out,
 * rest() sets the time to 0. m_resting records that the value is changed, so wake() and the
 * destructor restore it only then.
 */
#include "core/platform/caret_blink.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleHints>

using namespace Qt::StringLiterals;

CaretBlinkLimiter::CaretBlinkLimiter(int flashTime, std::chrono::milliseconds rest, QObject *parent)
    : QObject(parent), m_flashTime(flashTime)
{
    m_restTimer.setSingleShot(true);
    m_restTimer.setInterval(rest);
    connect(&m_restTimer, &QTimer::timeout, this, &CaretBlinkLimiter::rest);
    // With a flash time of 0 the timer does not start here and wake() returns early, so the
    // setting is left alone.
    if (m_flashTime > 0)
        m_restTimer.start();
}

CaretBlinkLimiter::~CaretBlinkLimiter()
{
    // Leave the application as the desktop set it.
    if (m_resting)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

CaretBlinkLimiter *CaretBlinkLimiter::install(QObject *parent)
{
    // The flash time is read before this limiter can have set it to 0, so the value kept for
    // restoring is the desktop's.
    auto *limiter = new CaretBlinkLimiter(QGuiApplication::styleHints()->cursorFlashTime(), desktopRest(), parent);
    qApp->installEventFilter(limiter);
    return limiter;
}

std::chrono::milliseconds CaretBlinkLimiter::desktopRest()
{
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(u"gtk-3.0/settings.ini"_s);
    QSettings gtk(file, QSettings::IniFormat);
    gtk.beginGroup(u"Settings"_s);
    bool ok = false;
    const int seconds = gtk.value(u"gtk-cursor-blink-timeout"_s).toInt(&ok);
    // A missing, non-numeric, zero or negative entry gives 10 seconds; an entry of 4 gives 4
    // seconds.
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 10);
}

void CaretBlinkLimiter::wake()
{
    if (m_flashTime <= 0)
        return;
    if (m_resting) {
        m_resting = false;
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    }
    // Starting a running timer restarts it: with a 10 second rest, input at 0 and 7 seconds lets
    // the caret rest at 17.
    m_restTimer.start();
}

void CaretBlinkLimiter::rest()
{
    m_resting = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

bool CaretBlinkLimiter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // Every key reaches the filter once per receiver on its way up; only the window's copy counts.
        if (watched->isWindowType())
            wake();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

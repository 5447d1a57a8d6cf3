/*
 * Implements Clock with the system time and one QTimer per scheduled call, owned by the returned
 * handle. It can also fix the process's time zone through the TZ variable.
 */
#include "core/platform/clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

namespace {

// Holders often drop a handle from inside its own callback, so the timer is stopped at once but
// deleted only after its signal has returned.
class TimerCall final : public ScheduledCall {
public:
    TimerCall(std::chrono::milliseconds delay, bool repeating, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(!repeating);
        m_timer->setTimerType(Qt::CoarseTimer);
        // The timer is also the context object, so the callback's connection ends with it.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(callback));
        m_timer->start(delay);
    }
    ~TimerCall() override
    {
        m_timer->stop();
        // Disconnecting drops the callback at once, so it cannot run between the end of the handle
        // and the deferred deletion.
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay, bool repeating,
                                            std::function<void()> callback) override
    {
        return std::make_unique<TimerCall>(delay, repeating, std::move(callback));
    }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

void Clock::pinLocalZone()
{
#if defined(Q_OS_UNIX)
    // A TZ that is already set wins, even when it is empty.
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // Without this file TZ stays unset. In glibc the leading colon marks the value as a file to
    // read.
    if (QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
#endif
}

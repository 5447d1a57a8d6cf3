#pragma once

#include <QObject>
#include <QCoro/QCoroTask>

// The outcome of one piece of work that several waiters share: the first asker starts the work,
// later askers wait for the same outcome instead of starting it again.
class SharedFlight : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isDone() const { return m_done; }
    void finish(bool ok);
    // Resolves at once when the work has already finished.
    QCoro::Task<bool> wait();

signals:
    void finished(bool ok);

private:
    bool m_done = false;
    bool m_ok = false;
};

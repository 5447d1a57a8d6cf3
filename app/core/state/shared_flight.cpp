/*
 * The first finish() fixes the outcome and resumes the waiters inside its emission; later calls
 * change nothing.
 */
#include "core/state/shared_flight.h"

#include "core/state/next_emission.h"

void SharedFlight::finish(bool ok)
{
    if (m_done)
        return;
    m_done = true;
    m_ok = ok;
    emit finished(ok);
}

QCoro::Task<bool> SharedFlight::wait()
{
    co_await NextEmission{this, &SharedFlight::finished, m_done};
    co_return bool(m_ok);
}

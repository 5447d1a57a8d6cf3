/*
 * Restarts one single-shot timer on every request, so trimNow runs once, five seconds after the
 * last request of a burst.
 */
#include "core/platform/memory_trim.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QTimer>

#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryTrim {
namespace {

QPointer<QJSEngine> g_engine;
QPointer<QTimer> g_timer;

void trimNow()
{
    // Collection comes first: what the engine frees goes back to the allocator, and malloc_trim
    // can then hand it to the system.
    if (g_engine)
        g_engine->collectGarbage();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

void install(QJSEngine *engine) { g_engine = engine; }

void request()
{
    if (!QCoreApplication::instance())
        return;
    if (!g_timer) {
        g_timer = new QTimer(QCoreApplication::instance());
        g_timer->setSingleShot(true);
        g_timer->setInterval(std::chrono::seconds(5));
        QObject::connect(g_timer, &QTimer::timeout, &trimNow);
    }
    g_timer->start();
}

} // namespace MemoryTrim

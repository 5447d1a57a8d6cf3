#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace {

// How long the last turns of the event loop may take once the application is ending.
constexpr int kFinishingMs = 25;

// When the event loop ends, work may still be under way: a call being left, a credential being
// read or saved, a request whose holder has gone, objects handed to deleteLater. Cut off there,
// their coroutines stay suspended and their objects are never destroyed, so a room is not torn
// down and whatever those frames hold is lost. A few more turns let them reach their end; this
// runs first thing in the application object's destructor, while the event dispatcher, the
// platform and every object still stand.
void finishWorkUnderWay()
{
    QEventLoop loop;
    QTimer::singleShot(kFinishingMs, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void finishWorkUnderWayAtExit()
{
    qAddPostRoutine(finishWorkUnderWay);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(finishWorkUnderWayAtExit)

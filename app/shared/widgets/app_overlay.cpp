/*
 * Carries toast and confirmation requests from C++ or QML to the OverlayHost of the right window,
 * which passes them on as signals. Hosts enter a shared list when constructed and leave it when
 * destroyed, and lookups search it from the newest back. A confirmation travels as a
 * ConfirmRequest whose single answer reaches the caller's callback. Application toasts raised
 * before any host exists wait in a second list until a host has been completed.
 */
#include "shared/widgets/app_overlay.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A static inside a function is created on first use, so the list does not depend on the order in
// which globals are initialised.
QList<QPointer<OverlayHost>> &hosts()
{
    static QList<QPointer<OverlayHost>> all;
    return all;
}

// Climbs the QObject parents, so a non-visual object inside an item finds that item's window. The
// first item met decides the result: if it is in no window, the answer is null and the climb
// stops.
QQuickWindow *windowOf(const QObject *context)
{
    for (const QObject *o = context; o; o = o->parent()) {
        if (auto *item = qobject_cast<const QQuickItem *>(o))
            return item->window();
        if (auto *window = qobject_cast<const QQuickWindow *>(o))
            return const_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

} // namespace

ConfirmRequest::ConfirmRequest(QString title, QString message, QString confirmLabel, QObject *parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_confirmLabel(std::move(confirmLabel))
{
}

// Runs before QObject's destructor drops the connections, so listeners still receive the signal.
ConfirmRequest::~ConfirmRequest()
{
    // A question that vanishes unanswered (its window closed) was not confirmed.
    answer(false);
}

void ConfirmRequest::answer(bool confirmed)
{
    if (m_answered)
        return;
    // Set before emitting, so a listener that answers again changes nothing. It also keeps the
    // destructor quiet after a real answer: answer(true) is not followed by a false when the
    // request is deleted.
    m_answered = true;
    emit answered(confirmed);
}

OverlayHost::OverlayHost(QQuickItem *parent)
    : QQuickItem(parent)
{
    hosts().append(this);
}

OverlayHost::~OverlayHost()
{
    hosts().removeAll(this);
}

// Windows are compared at lookup time because a host registers in its constructor, when it may not
// be in a window yet, and can move to another later.
OverlayHost *OverlayHost::of(const QObject *context)
{
    QQuickWindow *window = windowOf(context);
    if (!window)
        return nullptr;
    // The newest host wins should a window ever hold two.
    const auto &all = hosts();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (*it && (*it)->window() == window)
            return *it;
    }
    return nullptr;
}

OverlayHost *OverlayHost::newest()
{
    const auto &all = hosts();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

namespace {
struct PendingToast {
    QString message;
    ToastKind::Kind kind;
    std::chrono::milliseconds duration;
};
QList<PendingToast> &pendingToasts()
{
    static QList<PendingToast> pending;
    return pending;
}
} // namespace

// Delivers the waiting toasts. The timer is tied to this host, so if the host is destroyed first
// the toasts stay queued for another one.
void OverlayHost::componentComplete()
{
    QQuickItem::componentComplete();
    if (pendingToasts().isEmpty())
        return;
    // A turn later, so that the view around the host has finished building as well.
    QTimer::singleShot(0, this, [this] {
        // Empties the shared list before emitting, so a second host that also scheduled a delivery
        // finds nothing and no toast is shown twice.
        const QList<PendingToast> pending = std::exchange(pendingToasts(), {});
        for (const PendingToast &toast : pending)
            emit toastRequested(toast.message, toast.kind, int(toast.duration.count()));
    });
}

// Needs no context and takes the newest host, whichever window it is in.
void showApplicationToast(const QString &message, ToastKind::Kind kind, std::chrono::milliseconds duration)
{
    if (OverlayHost *host = OverlayHost::newest())
        emit host->toastRequested(message, kind, int(duration.count()));
    else
        pendingToasts().append({message, kind, duration});
}

// Returns true once a host has been asked. Without a host the toast is not queued, unlike in
// showApplicationToast, so the caller has to handle false.
bool showToast(const QObject *context, const QString &message, ToastKind::Kind kind,
               std::chrono::milliseconds duration)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return false;
    emit host->toastRequested(message, kind, int(duration.count()));
    return true;
}

void showConfirmDialog(const QObject *context, const QString &title, const QString &message,
                       const QString &confirmLabel, QObject *receiver, std::function<void(bool)> onAnswer)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        // Still later, never from inside the call: callers must not see two orders of events.
        if (receiver)
            QTimer::singleShot(0, receiver, [onAnswer = std::move(onAnswer)] { onAnswer(false); });
        return;
    }
    // The host owns the request, so closing the window destroys an open question and its
    // destructor answers false.
    auto *request = new ConfirmRequest(title, message, confirmLabel, host);
    // The owner bounds the connection's life: once the receiver is destroyed, onAnswer is no
    // longer called, so it may capture the receiver.
    QObject *owner = receiver ? receiver : request;
    QObject::connect(request, &ConfirmRequest::answered, owner, [request, onAnswer](bool confirmed) {
        // Deletion is deferred because the request is still emitting its signal at this point.
        request->deleteLater();
        onAnswer(confirmed);
    });
    // Emitted after the connection is made, so that even an answer given while this signal is
    // being handled reaches the callback.
    emit host->confirmRequested(request);
}

// The kind arrives as a plain int from QML, and a number other than Success or Error is shown as
// Info.
bool AppOverlay::showToast(QObject *context, const QString &message, int kind, int durationMs)
{
    const auto k = kind == ToastKind::Success ? ToastKind::Success
                 : kind == ToastKind::Error   ? ToastKind::Error
                                              : ToastKind::Info;
    return ::showToast(context, message, k, std::chrono::milliseconds(durationMs));
}

// Returns a pending Promise and resolves it from the C++ callback. This object is the receiver, so
// with no overlay the Promise still resolves to false, a turn later. Without a JS engine the
// result is undefined, not a Promise.
QJSValue AppOverlay::showConfirmDialog(QObject *context, const QString &title, const QString &message,
                                       const QString &confirmLabel)
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return {};
    // A Promise hands out its resolve function only inside its constructor. That callback runs at
    // once, so d.resolve is already set when d is returned.
    QJSValue deferred = engine->evaluate(
        u"(function() { const d = {}; d.promise = new Promise(function(resolve) { d.resolve = resolve; }); return d; })()"_s);
    QJSValue resolve = deferred.property(u"resolve"_s);
    ::showConfirmDialog(context, title, message, confirmLabel, this, [resolve](bool confirmed) mutable {
        resolve.call({QJSValue(confirmed)});
    });
    return deferred.property(u"promise"_s);
}

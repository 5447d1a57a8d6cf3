// GLib's headers go first: Qt's keyword macros would rewrite their member names.
#include <gst/gst.h>

#include "screen_capture.h"

#include "core/state/signal_or_end.h"

#include <QCoro/QCoroSignal>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QUuid>
#include <stdexcept>
#include <unistd.h>

namespace media {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// The portal's answers: 0 granted, 1 cancelled by the person, 2 ended otherwise (a stored denial
// among them, which asks nobody).
constexpr uint kGranted = 0;
constexpr uint kCancelled = 1;

// What the person is asked for: one monitor (1) or window (2); the pointer drawn into the picture
// (2) when the desktop can.
constexpr uint kSourceTypes = 1 | 2;
constexpr uint kCursorEmbedded = 2;

// The word "permission" in this text matters: it is how the caller tells a missing portal from
// other failures. The detail lands in the brackets, as in "(no session bus)".
std::runtime_error noPortal(const QString &detail)
{
    return std::runtime_error(
        QStringLiteral("screen capture permission unavailable: no desktop portal offers screen casting (%1)")
            .arg(detail)
            .toStdString());
}

// Turns the unique bus name into the form the portal uses in request paths: ":1.42" becomes
// "1_42". A mismatch here would leave request() listening on a path where no answer arrives.
QString senderPart(const QDBusConnection &bus)
{
    QString name = bus.baseService();
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// "streams": a(ua{sv}) — the first stream's node and announced size.
PortalStream firstStream(const QVariant &streams)
{
    // Node 0 stands for "no stream": it is what comes back when the variant is not a D-Bus
    // container or the array is empty, and start() rejects it.
    PortalStream stream;
    if (!streams.canConvert<QDBusArgument>())
        return stream;
    const QDBusArgument argument = streams.value<QDBusArgument>();
    argument.beginArray();
    bool first = true;
    // Each entry is unpacked even though only the first is kept, because reading is what moves the
    // argument towards its end. Skipping before the read would loop forever.
    while (!argument.atEnd()) {
        quint32 node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        if (!first)
            continue;
        first = false;
        stream.node = node;
        const QVariant size = properties.value(QStringLiteral("size"));
        // The size arrives as a nested structure of two integers. Without it the stream keeps a
        // default QSize, which counts as empty.
        if (size.canConvert<QDBusArgument>()) {
            const QDBusArgument pair = size.value<QDBusArgument>();
            int width = 0;
            int height = 0;
            pair.beginStructure();
            pair >> width >> height;
            pair.endStructure();
            stream.size = QSize(width, height);
        }
    }
    argument.endArray();
    return stream;
}

} // namespace

// An empty variable counts as unset here. The override is lowercased, so "X11" and "x11" mean the
// same to chooseCaptureBackend.
DesktopEnvironment currentDesktop()
{
    DesktopEnvironment desktop;
    desktop.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    desktop.display = qEnvironmentVariable("DISPLAY");
    desktop.x11 = !desktop.display.isEmpty();
    desktop.forced = qEnvironmentVariable("OSTREL_SCREEN_CAPTURE").toLower();
    return desktop;
}

// The override wins over detection, and any text other than the two known words falls through to
// it. Forcing "x11" without a DISPLAY gives None instead of turning to the portal. With both
// displays set, as under XWayland, the portal is chosen.
CaptureBackend chooseCaptureBackend(const DesktopEnvironment &desktop)
{
    if (desktop.forced == QLatin1String("portal"))
        return CaptureBackend::Portal;
    if (desktop.forced == QLatin1String("x11"))
        return desktop.x11 ? CaptureBackend::X11 : CaptureBackend::None;
    // Under Wayland an X client sees only other X clients: the portal is the only way to the screen.
    if (desktop.wayland)
        return CaptureBackend::Portal;
    if (desktop.x11)
        return CaptureBackend::X11;
    return CaptureBackend::None;
}

PortalScreenCast::PortalScreenCast(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

PortalScreenCast::~PortalScreenCast()
{
    close();
}

// May be called repeatedly: the session path is cleared after the first call, so the destructor
// sends no second Close. The reply is not waited for, which lets the destructor use it too.
void PortalScreenCast::close()
{
    if (m_session.isEmpty())
        return;
    m_bus.asyncCall(QDBusMessage::createMethodCall(kPortalService, m_session, kSession, QStringLiteral("Close")));
    m_session.clear();
}

void PortalScreenCast::onResponse(uint response, const QVariantMap &results)
{
    // Kept as well as announced: an answer may come before anyone waits for it.
    m_answered = true;
    // Stored before the signal goes out, so that request() finds the complete answer when it
    // resumes.
    m_response = response;
    m_results = results;
    emit requestAnswered(m_pendingPath, response, results);
}

// One portal call has two stages: the method reply, which only says that the request was accepted,
// and the later Response signal with the result. The pending path, flag and results are shared
// members, so only one request may run at a time; start() awaits each before making the next.
QCoro::Task<QVariantMap> PortalScreenCast::request(const QString &method, QList<QVariant> arguments, QVariantMap options)
{
    // The answer comes as a signal on a request object whose path is known in advance: listen
    // there before asking, or a quick answer would be missed.
    const QString token = QStringLiteral("ostrel%1_%2").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)).arg(++m_tokens);
    options.insert(QStringLiteral("handle_token"), token);
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(senderPart(m_bus), token);
    m_pendingPath = path;
    // Cleared before the call goes out, otherwise the previous request's answer would end the wait
    // below at once.
    m_answered = false;
    m_bus.connect(kPortalService, path, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, method);
    arguments << options;
    call.setArguments(arguments);
    // The watcher lives in the coroutine's frame, so it survives the suspension and its error can
    // still be read afterwards.
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call));
    co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (watcher.isError()) {
        // No Response will be awaited for a failed call, so the subscription to its one-time path
        // is dropped before throwing.
        m_bus.disconnect(kPortalService, path, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
        const QDBusError error = watcher.error();
        // These errors mean that nothing on the bus offers the interface or answers for it, so
        // they are reported as a missing portal. Any other error came from a portal that was
        // reached, and its own message is passed on.
        if (error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::UnknownInterface
            || error.type() == QDBusError::UnknownMethod || error.type() == QDBusError::UnknownObject
            || error.type() == QDBusError::NoReply || error.type() == QDBusError::Disconnected)
            throw noPortal(error.message());
        throw std::runtime_error(QStringLiteral("the desktop portal refused to share the screen: %1")
                                     .arg(error.message())
                                     .toStdString());
    }
    // The person may take their time in the dialog: no time limit here.
    while (!m_answered) {
        // The flag is tested before each wait, since the answer may have come while the method
        // reply was pending. An ended wait can mean that this object is gone, so the throw touches
        // no member.
        if (!co_await SignalOrEnd(this, &PortalScreenCast::requestAnswered))
            throw std::runtime_error("the screen-sharing request ended");
    }
    m_bus.disconnect(kPortalService, path, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    // Both refusals carry "permission denied" in their text, but only code 1 is blamed on the
    // dialog being cancelled.
    if (m_response == kCancelled)
        throw std::runtime_error("screen capture permission denied: the screen-sharing dialog was cancelled");
    if (m_response != kGranted)
        throw std::runtime_error("screen capture permission denied by the desktop portal");
    // Hands back a copy, because the next request overwrites m_results.
    co_return QVariantMap(m_results);
}

// The order is fixed: CreateSession yields the handle that SelectSources, Start and
// OpenPipeWireRemote all take. If a later step throws, m_session stays set, so close() or the
// destructor still ends the session.
QCoro::Task<PortalStream> PortalScreenCast::start()
{
    if (!m_bus.isConnected())
        throw noPortal(QStringLiteral("no session bus"));
    // Arguments are built first: GCC 12 rejects braced lists inside an awaited call.
    QVariantMap createOptions;
    createOptions.insert(QStringLiteral("session_handle_token"),
                         QStringLiteral("ostrel_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    const QVariantMap created = co_await request(QStringLiteral("CreateSession"), QList<QVariant>(), createOptions);
    const QVariant handle = created.value(QStringLiteral("session_handle"));
    // Accepts the handle as an object path or as a plain string; any other type yields an empty
    // text and is caught below.
    m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    if (m_session.isEmpty())
        throw std::runtime_error("the desktop portal opened no screen-cast session");
    const QDBusObjectPath session(m_session);
    QList<QVariant> sessionOnly;
    sessionOnly << QVariant::fromValue(session);
    QVariantMap selectOptions;
    // 1 | 2 gives 3, offering monitors and windows in the same dialog, while "multiple" off limits
    // the choice to one of them.
    selectOptions.insert(QStringLiteral("types"), kSourceTypes);
    selectOptions.insert(QStringLiteral("multiple"), false);
    selectOptions.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    co_await request(QStringLiteral("SelectSources"), sessionOnly, selectOptions);
    QList<QVariant> startArguments = sessionOnly;
    startArguments << QString(); // no parent window
    const QVariantMap started = co_await request(QStringLiteral("Start"), startArguments, QVariantMap());
    PortalStream stream = firstStream(started.value(QStringLiteral("streams")));
    if (stream.node == 0)
        throw std::runtime_error("the desktop portal started no screen stream");

    // This method answers directly with the descriptor and has no request object, so it goes
    // around request(), which would wait for a Response that never comes.
    QDBusMessage open = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    QList<QVariant> openArguments = sessionOnly;
    openArguments << QVariantMap();
    open.setArguments(openArguments);
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(open));
    co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (watcher.isError() || reply.arguments().isEmpty())
        throw std::runtime_error("the desktop portal handed over no PipeWire connection");
    // The descriptor travels beside the message, and this object owns the received copy until it
    // goes out of scope.
    const QDBusUnixFileDescriptor fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (!fd.isValid())
        throw std::runtime_error("the desktop portal handed over no PipeWire connection");
    // The descriptor object closes its copy: keep one of our own for the source.
    stream.fd = ::dup(fd.fileDescriptor());
    co_return stream;
}

// Releases the element only if take() was never called. The portal member is destroyed after this
// body and ends the session, so whoever took the element must keep this object for as long as the
// capture runs.
ScreenSource::~ScreenSource()
{
    if (m_element)
        gst_object_unref(m_element);
    if (m_fd >= 0)
        ::close(m_fd);
}

// Leaves null behind, so the destructor does not release a reference that now belongs to the
// caller; a second call returns null.
GstElement *ScreenSource::take()
{
    return std::exchange(m_element, nullptr);
}

// The arguments are taken by value because the portal branch suspends while the dialog is open,
// and references could dangle by then. Every failure throws, and the partly filled source then
// cleans up whatever it already holds.
QCoro::Task<std::unique_ptr<ScreenSource>> openScreenSource(ScreenShareCaptureOptions capture,
                                                           DesktopEnvironment desktop, QDBusConnection bus)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    auto source = std::make_unique<ScreenSource>();
    source->m_backend = chooseCaptureBackend(desktop);
    switch (source->m_backend) {
    case CaptureBackend::None:
        throw std::runtime_error("there is no screen to share: no display is set");
    case CaptureBackend::X11: {
        GstElement *element = gst_element_factory_make("ximagesrc", nullptr);
        if (!element)
            throw std::runtime_error("the GStreamer element \"ximagesrc\" is not installed");
        // Damage tracking only pays on a still screen and stalls on some servers: read whole frames.
        g_object_set(element, "use-damage", FALSE, "show-pointer", TRUE, nullptr);
        if (!desktop.display.isEmpty())
            g_object_set(element, "display-name", desktop.display.toUtf8().constData(), nullptr);
        // The source id is used only when it is a number: "1" selects X screen 1, while a text
        // such as "main" leaves the element's default screen.
        if (capture.sourceId && !capture.sourceId->isEmpty()) {
            bool number = false;
            const int screen = capture.sourceId->toInt(&number);
            if (number)
                g_object_set(element, "screen-num", guint(screen), nullptr);
        }
        // Opening the display now makes a wrong one fail here, with a plain reason, rather than
        // later inside the running call.
        gst_object_ref_sink(element);
        // The trial start is undone straight away, whatever its result: an element must be back in
        // the NULL state before it is released, and the caller receives it stopped.
        const GstStateChangeReturn opened = gst_element_set_state(element, GST_STATE_PAUSED);
        gst_element_set_state(element, GST_STATE_NULL);
        if (opened == GST_STATE_CHANGE_FAILURE) {
            gst_object_unref(element);
            throw std::runtime_error(
                QStringLiteral("the X display \"%1\" could not be read").arg(desktop.display).toStdString());
        }
        source->m_element = element;
        co_return source;
    }
    case CaptureBackend::Portal: {
        // Stored in the source before start() runs, so that a throw from there destroys the portal
        // object and closes any session already opened.
        source->m_portal = std::make_unique<PortalScreenCast>(bus);
        const PortalStream stream = co_await source->m_portal->start();
        GstElement *element = gst_element_factory_make("pipewiresrc", nullptr);
        // The source does not own the descriptor until m_fd is set below, so this path has to
        // close it itself.
        if (!element) {
            ::close(stream.fd);
            throw std::runtime_error("the GStreamer element \"pipewiresrc\" is not installed");
        }
        source->m_fd = stream.fd;
        // The node number is passed as text, node 57 as "57". The keepalive below is in
        // milliseconds: at most 30 frames a second gives int(33.3) = 33, and a rate of 0 is raised
        // to 1, giving 1000 instead of a division by zero.
        g_object_set(element, "fd", stream.fd, "path", QByteArray::number(stream.node).constData(), "do-timestamp",
                     TRUE, nullptr);
        // A still screen sends no new frames; repeat the last one so that the encoder keeps its rate.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "keepalive-time"))
            g_object_set(element, "keepalive-time", int(1000 / std::max(1.0, capture.maxFrameRate)), nullptr);
        gst_object_ref_sink(element);
        source->m_element = element;
        co_return source;
    }
    }
    throw std::runtime_error("there is no screen to share");
}

} // namespace media

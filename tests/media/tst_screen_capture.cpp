// Opening the screen to share: through a desktop portal (a scripted one on a private session bus)
// or straight from an X display (a virtual one). What matters is the outcome the voice session
// sees: a source to send, a refusal it reports as the permission problem, or a plain failure.
#include "features/voice/domain/voice_rules.h"
#include "screen_capture.h"
#include "support/coro_wait.h"

#include <gst/gst.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace media;
using namespace Qt::StringLiterals;

// Travels over D-Bus as one structure of two integers, the form the "size" property of a stream
// takes in the portal's answer.
struct PortalSize {
    int width = 0;
    int height = 0;
};
// Lets the type be stored in a QVariant. The macro specialises a Qt template, so it has to stand
// at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(PortalSize)
QDBusArgument &operator<<(QDBusArgument &argument, const PortalSize &size)
{
    // Without the structure around them the two numbers would go out as separate values and the
    // signature would no longer be (ii).
    argument.beginStructure();
    argument << size.width << size.height;
    argument.endStructure();
    return argument;
}
// The portal here only sends these types, but qDBusRegisterMetaType needs both directions. Fields
// must be read in the order they are written.
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalSize &size)
{
    argument.beginStructure();
    argument >> size.width >> size.height;
    argument.endStructure();
    return argument;
}

// One shared stream: its PipeWire node number and a property map, (ua{sv}) on the wire. Start
// answers with a list of these.
struct PortalStreamEntry {
    uint node = 0;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalStreamEntry)
QDBusArgument &operator<<(QDBusArgument &argument, const PortalStreamEntry &entry)
{
    argument.beginStructure();
    argument << entry.node << entry.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalStreamEntry &entry)
{
    argument.beginStructure();
    argument >> entry.node >> entry.properties;
    argument.endStructure();
    return argument;
}

namespace {

// As dialogAnswer this leaves Start without a Response signal; the data rows below use 0, 1 and 2.
constexpr uint kNoAnswer = 99;

// The portal's ScreenCast interface as the desktop would answer it: every request succeeds except
// Start (the dialog), which answers `dialogAnswer`.
class ScriptedPortal : public QDBusVirtualObject {
public:
    QDBusConnection bus;
    uint dialogAnswer = 0;
    // Methods in the order they arrived, with calls on a session recorded as "Close". The portal
    // row compares the whole list.
    QStringList calls;
    // The read end plays the PipeWire connection. No media flows through it; the test only checks
    // that a valid descriptor arrives.
    int pipe[2] = {-1, -1};

    explicit ScriptedPortal(QDBusConnection connection) : bus(std::move(connection))
    {
        if (::pipe(pipe) != 0)
            qFatal("no pipe");
    }
    // QDBusUnixFileDescriptor duplicates the descriptor it is given, so closing these ends does
    // not take away the one sent to the client.
    ~ScriptedPortal() override
    {
        ::close(pipe[0]);
        ::close(pipe[1]);
    }

    QString introspect(const QString &) const override { return QString(); }

    // Receives each call at or below the registered path. CreateSession, SelectSources and Start
    // get two answers, as the portal protocol has it: an immediate reply naming a request object,
    // then a Response signal from that object with the outcome.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // These calls go to the session's own path, which lies below the portal's. Whatever the
        // member, the call is recorded as "Close".
        if (message.interface() == u"org.freedesktop.portal.Session"_s) {
            calls << u"Close"_s;
            connection.send(message.createReply());
            return true;
        }
        // Returning false leaves the message to QtDBus's own handling.
        if (message.interface() != u"org.freedesktop.portal.ScreenCast"_s)
            return false;
        calls << message.member();
        // This method returns its result directly in the reply, with no request object, so it has
        // to be handled before the request logic below.
        if (message.member() == u"OpenPipeWireRemote"_s) {
            connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(pipe[0]))));
            return true;
        }
        // The remaining methods all carry their options map as the last argument. Inside a message
        // it usually arrives as an undecoded QDBusArgument and must be cast before its keys can be
        // read.
        const QVariant last = message.arguments().constLast();
        const QVariantMap options = last.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(last.value<QDBusArgument>())
                                                                      : last.toMap();
        // The request path follows from the caller's bus name and token, so a client can subscribe
        // before it calls. Sender ":1.42" with token "t1" gives "1_42" and the path ending in
        // /request/1_42/t1.
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString request = u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(
            sender, options.value(u"handle_token"_s).toString());
        // The reply goes out before the Response signal is even scheduled, so the client learns
        // the path first.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // Zero means success. SelectSources keeps it together with an empty result map.
        uint response = 0;
        QVariantMap results;
        if (message.member() == u"CreateSession"_s) {
            results.insert(u"session_handle"_s, u"/org/freedesktop/portal/desktop/session/%1/%2"_s.arg(
                                                     sender, options.value(u"session_handle_token"_s).toString()));
        } else if (message.member() == u"Start"_s) {
            // The stream is included even when the answer is a refusal, so the client must go by
            // the response code and not by the presence of a stream. Node 42 is the number checked
            // on the finished source.
            response = dialogAnswer;
            QVariantMap properties{{u"size"_s, QVariant::fromValue(PortalSize{1920, 1080})}};
            results.insert(u"streams"_s, QVariant::fromValue(QList<PortalStreamEntry>{{42, properties}}));
        }
        // The request was accepted but its outcome never comes, as with a dialog nobody answers.
        if (response == kNoAnswer)
            return true;
        // The lambda runs after this call has returned, so it holds copies. A copied
        // QDBusConnection still refers to the same connection.
        QDBusConnection out = connection;
        QTimer::singleShot(10, [out, request, response, results]() mutable {
            // Sent from the request's path, which is where the client has to be listening.
            QDBusMessage signal = QDBusMessage::createSignal(request, u"org.freedesktop.portal.Request"_s, u"Response"_s);
            signal << response << results;
            out.send(signal);
        });
        return true;
    }
};

} // namespace

// The private bus and the virtual display are started once and shared by all rows, while each row
// opens its own bus connections and its own ScriptedPortal.
class ScreenCaptureTest : public QObject {
    Q_OBJECT

    QProcess m_bus;
    QProcess m_xvfb;
    QString m_busAddress;
    // Stays empty when Xvfb is not installed; the row that needs it then skips and the others
    // still run.
    QString m_display;

private slots:
    void initTestCase()
    {
        // Has to happen before the first stream list is sent. The entry and the list of entries
        // have different signatures, so each is registered.
        qDBusRegisterMetaType<PortalSize>();
        qDBusRegisterMetaType<PortalStreamEntry>();
        qDBusRegisterMetaType<QList<PortalStreamEntry>>();
        // GStreamer must be initialised before any element is created.
        gst_init(nullptr, nullptr);
        // Skipping here skips the whole class, including choosingTheWay, which needs no bus.
        if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty())
            QSKIP("dbus-daemon is not installed");
        // A bus of our own: a real portal on the desktop's bus must not answer these requests.
        m_bus.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // Without forking, the daemon stays our direct child, so kill() and the parent-death
        // signal reach it. It prints its address on standard output, where the next lines read it.
        m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_busAddress = QString::fromLatin1(m_bus.readLine()).trimmed();

        if (!QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty()) {
            // Set in the child before Xvfb starts, so the kernel ends it even if the test dies
            // before cleanupTestCase.
            m_xvfb.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
            // With -displayfd Xvfb picks a free display number and writes it to standard output
            // once it is ready, so reading the line also waits for the server. A line of "99"
            // becomes ":99".
            m_xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"640x480x24"_s, u"-nolisten"_s, u"tcp"_s});
            QVERIFY(m_xvfb.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), 10000);
            m_display = u":"_s + QString::fromLatin1(m_xvfb.readLine()).trimmed();
        }
    }

    void cleanupTestCase()
    {
        // If Xvfb was never started, both calls simply have nothing to do. Waiting after kill()
        // keeps the QProcess objects from being destroyed with a child still running.
        m_xvfb.kill();
        m_xvfb.waitForFinished();
        m_bus.kill();
        m_bus.waitForFinished();
    }

    // A forced choice wins over the session type; otherwise Wayland means the portal even when
    // XWayland offers a display. Forcing X11 without a display gives None rather than falling back
    // to the portal.
    void choosingTheWay_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("forced");
        QTest::addColumn<CaptureBackend>("expected");
        QTest::newRow("plain X11") << false << u":0"_s << QString() << CaptureBackend::X11;
        QTest::newRow("Wayland with XWayland") << true << u":0"_s << QString() << CaptureBackend::Portal;
        QTest::newRow("Wayland alone") << true << QString() << QString() << CaptureBackend::Portal;
        QTest::newRow("no display at all") << false << QString() << QString() << CaptureBackend::None;
        QTest::newRow("portal asked for on X11") << false << u":0"_s << u"portal"_s << CaptureBackend::Portal;
        QTest::newRow("X11 asked for under Wayland") << true << u":0"_s << u"x11"_s << CaptureBackend::X11;
        QTest::newRow("X11 asked for without a display") << true << QString() << u"x11"_s << CaptureBackend::None;
    }
    void choosingTheWay()
    {
        QFETCH(bool, wayland);
        QFETCH(QString, display);
        QFETCH(QString, forced);
        QFETCH(CaptureBackend, expected);
        // The second field is derived from the display name, so the two cannot contradict each
        // other.
        DesktopEnvironment desktop{wayland, !display.isEmpty(), display, forced};
        QCOMPARE(chooseCaptureBackend(desktop), expected);
    }

    // What the voice session gets back: a source, or an error it reads as a refused permission or
    // as any other failure.
    void openingTheScreen_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("display"); // "xvfb": the test's virtual display
        QTest::addColumn<int>("portalAnswer"); // -1: no portal on the bus
        QTest::addColumn<QString>("outcome");  // "x11", "portal", "permission" or "failure"
        QTest::newRow("portal grants") << true << QString() << 0 << u"portal"_s;
        QTest::newRow("portal dialog cancelled") << true << QString() << 1 << u"permission"_s;
        QTest::newRow("portal refuses without asking") << true << QString() << 2 << u"permission"_s;
        // Under Wayland a missing portal must read as the permission problem, just like a refusal.
        QTest::newRow("no portal under Wayland") << true << QString() << -1 << u"permission"_s;
        QTest::newRow("plain X11") << false << u"xvfb"_s << -1 << u"x11"_s;
        // A display is named, so the X11 way is chosen and the failure comes from opening it. In
        // the next row there is no way to choose at all.
        QTest::newRow("X11 display that cannot be read") << false << u":97"_s << -1 << u"failure"_s;
        QTest::newRow("no display at all") << false << QString() << -1 << u"failure"_s;
    }
    void openingTheScreen()
    {
        QFETCH(bool, wayland);
        QFETCH(QString, display);
        QFETCH(int, portalAnswer);
        QFETCH(QString, outcome);
        // The row holds a placeholder, because the real display number is known only once Xvfb has
        // picked it.
        if (display == u"xvfb"_s) {
            if (m_display.isEmpty())
                QSKIP("Xvfb is not installed");
            display = m_display;
        }
        // connectToBus returns the existing connection when a name is reused, so every row needs
        // names of its own, such as "client-portal_grants".
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        // Client and portal are separate peers on the bus, so requests take the same route as
        // between two programs.
        QDBusConnection client = QDBusConnection::connectToBus(m_busAddress, u"client-"_s + tag);
        QDBusConnection portalBus = QDBusConnection::connectToBus(m_busAddress, u"portal-"_s + tag);
        QVERIFY(client.isConnected() && portalBus.isConnected());
        ScriptedPortal portal(portalBus);
        // Declared after the portal, so it runs before the portal is destroyed and the bus never
        // holds a dangling object. Declared before the registration, so it also cleans up when a
        // check below returns early.
        const auto cleanup = qScopeGuard([&] {
            if (portalAnswer >= 0) {
                portalBus.unregisterService(u"org.freedesktop.portal.Desktop"_s);
                portalBus.unregisterObject(u"/org/freedesktop/portal/desktop"_s, QDBusConnection::UnregisterTree);
            }
            QDBusConnection::disconnectFromBus(u"client-"_s + tag);
            QDBusConnection::disconnectFromBus(u"portal-"_s + tag);
        });
        if (portalAnswer >= 0) {
            portal.dialogAnswer = uint(portalAnswer);
            // SubPath also brings calls for the session objects below this path to the same
            // handler; without it Close would not arrive.
            QVERIFY(portalBus.registerVirtualObject(u"/org/freedesktop/portal/desktop"_s, &portal,
                                                    QDBusConnection::SubPath));
            // The name is claimed last, so whoever finds the service also finds its object. For -1
            // the name stays unclaimed.
            QVERIFY(portalBus.registerService(u"org.freedesktop.portal.Desktop"_s));
        }

        const DesktopEnvironment desktop{wayland, !display.isEmpty(), display, QString()};
        ScreenShareCaptureOptions capture;
        capture.parameters = {1280, 720, {30, 2500000}};
        std::unique_ptr<ScreenSource> source;
        QString error;
        try {
            // The scripted portal lives in this same thread and answers from the event loop, so
            // the wait has to keep events running or no response would come.
            source = awaitTask(openScreenSource(capture, desktop, client));
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }

        if (outcome == u"permission"_s || outcome == u"failure"_s) {
            QVERIFY2(!source, "the screen opened");
            QVERIFY(!error.isEmpty());
            // Works both ways: a refusal must be recognised as the permission problem, and a plain
            // failure must not be mistaken for one.
            QVERIFY2(voice_rules::namesScreenSharePermissionProblem(error) == (outcome == u"permission"_s),
                     qPrintable(error));
        } else {
            QVERIFY2(source, qPrintable(error));
            // From here the element is the test's to release: the X11 branch gives it to a
            // pipeline, the portal branch drops it by hand.
            GstElement *element = source->take();
            QVERIFY(element);
            // The factory's name gives the kind of element, such as ximagesrc, whatever the
            // instance itself is called.
            const QString factory = QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(element)));
            if (outcome == u"x11"_s) {
                QCOMPARE(source->backend(), CaptureBackend::X11);
                QCOMPARE(factory, u"ximagesrc"_s);
                // It really reads the screen: one frame of the virtual display's size.
                GstElement *pipeline = gst_pipeline_new(nullptr);
                GstElement *sink = gst_element_factory_make("appsink", nullptr);
                // The source ends after a single frame; set before the pipeline starts playing.
                g_object_set(element, "num-buffers", 1, nullptr);
                gst_bin_add_many(GST_BIN(pipeline), element, sink, nullptr);
                QVERIFY(gst_element_link(element, sink));
                gst_element_set_state(pipeline, GST_STATE_PLAYING);
                GstSample *sample = nullptr;
                // Blocks until a frame arrives, or gives null at the end of the stream. The sample
                // belongs to the caller and is released below.
                g_signal_emit_by_name(sink, "pull-sample", &sample);
                QVERIFY(sample);
                const GstStructure *caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
                int width = 0;
                gst_structure_get_int(caps, "width", &width);
                // The virtual screen is 640 wide while the options asked for 1280, so the source
                // delivers the screen's own size, unscaled.
                QCOMPARE(width, 640);
                gst_sample_unref(sample);
                // Elements must be back in the NULL state before the last reference goes. Dropping
                // the pipeline also frees the source and sink it holds.
                gst_element_set_state(pipeline, GST_STATE_NULL);
                gst_object_unref(pipeline);
            } else {
                QCOMPARE(source->backend(), CaptureBackend::Portal);
                QCOMPARE(factory, u"pipewiresrc"_s);
                gchar *path = nullptr;
                int fd = -1;
                // The path is the node number from Start written as text, and the descriptor comes
                // from OpenPipeWireRemote. g_object_get returns a copy of the string, hence the
                // g_free.
                g_object_get(element, "path", &path, "fd", &fd, nullptr);
                QCOMPARE(QString::fromUtf8(path), u"42"_s);
                g_free(path);
                QVERIFY(fd >= 0);
                // The exact order matters, and the list also shows that the session has not been
                // closed while the source is held.
                QCOMPARE(portal.calls, (QStringList{u"CreateSession"_s, u"SelectSources"_s, u"Start"_s, u"OpenPipeWireRemote"_s}));
                gst_object_unref(element);
                // Letting go of the source ends the portal's session.
                source.reset();
                // Close travels over the bus and is recorded only when events run, so it is
                // polled. The portal is still registered here, as the cleanup guard runs later.
                QTRY_VERIFY(portal.calls.contains(u"Close"_s));
            }
        }
    }
};

// A core application is enough: the desktop is described by the DesktopEnvironment values, so the
// test itself needs no display.
QTEST_GUILESS_MAIN(ScreenCaptureTest)
#include "tst_screen_capture.moc"

#pragma once

// Where a shared screen comes from on Linux. On Wayland (and wherever the desktop portal is asked
// for explicitly) the portal's ScreenCast interface lets the person pick a screen in the desktop's
// own dialog and hands back a PipeWire stream; on a plain X server the screen is read directly.
// A refused or missing portal is reported with text that names the permission problem, which is
// how the voice session tells it from other failures.

#include "features/voice/media/media_room.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>

typedef struct _GstElement GstElement;

namespace media {

enum class CaptureBackend { Portal, X11, None };

struct DesktopEnvironment {
    bool wayland = false;  // WAYLAND_DISPLAY is set
    bool x11 = false;      // DISPLAY is set
    QString display;       // the X display's name
    QString forced;        // "portal" or "x11" (OSTREL_SCREEN_CAPTURE), else empty
};

DesktopEnvironment currentDesktop();
CaptureBackend chooseCaptureBackend(const DesktopEnvironment &desktop);

// What the portal handed over: a PipeWire remote (an open file descriptor) and the stream's node.
struct PortalStream {
    int fd = -1;
    quint32 node = 0;
    QSize size; // as the portal announced it; may be empty
};

// One screen-cast session of the desktop portal. Closing (or destroying) it ends the session,
// which is what stops the desktop's "you are sharing" indicator.
class PortalScreenCast : public QObject {
    Q_OBJECT

public:
    explicit PortalScreenCast(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalScreenCast() override;

    // Runs the portal's dialog. Throws std::runtime_error: with "permission" in the text when the
    // request is refused or no portal can be reached.
    QCoro::Task<PortalStream> start();
    void close();

signals:
    void requestAnswered(const QString &path, uint response, const QVariantMap &results);

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    QCoro::Task<QVariantMap> request(const QString &method, QList<QVariant> arguments, QVariantMap options);

    QDBusConnection m_bus;
    QString m_session;
    QString m_pendingPath;
    bool m_answered = false;
    uint m_response = 0;
    QVariantMap m_results;
    int m_tokens = 0;
};

// An opened screen, ready to feed a video chain: the source element (not yet in any pipeline)
// and whatever keeps it alive.
class ScreenSource {
public:
    ScreenSource() = default;
    ScreenSource(const ScreenSource &) = delete;
    ScreenSource &operator=(const ScreenSource &) = delete;
    ~ScreenSource();

    // The element, handed over once: a full reference (unref it after gst_bin_add).
    GstElement *take();
    CaptureBackend backend() const { return m_backend; }

private:
    friend QCoro::Task<std::unique_ptr<ScreenSource>> openScreenSource(ScreenShareCaptureOptions, DesktopEnvironment,
                                                                       QDBusConnection);
    GstElement *m_element = nullptr;
    CaptureBackend m_backend = CaptureBackend::None;
    std::unique_ptr<PortalScreenCast> m_portal;
    int m_fd = -1;
};

// Opens the screen the way this desktop allows. Throws std::runtime_error with a text fit for
// people; a refusal names the permission problem.
QCoro::Task<std::unique_ptr<ScreenSource>> openScreenSource(ScreenShareCaptureOptions capture,
                                                           DesktopEnvironment desktop, QDBusConnection bus);

} // namespace media

Q_DECLARE_METATYPE(media::CaptureBackend)

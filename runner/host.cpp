#include "host.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/window_manager.h"
#include "main/ostrel_main.h"
#include "plugin_registrant.h"

#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdlib>

namespace {

// Without a graphics processor, OpenGL is emulated on the CPU (Mesa's llvmpipe): it maps a whole
// compiler (libLLVM, about 55 MB resident) and compiles shaders before the first frame. Qt Quick's own
// software renderer draws this interface with a third of the memory and starts sooner. Someone who
// chose a renderer (QT_QUICK_BACKEND, QSG_RHI_BACKEND) keeps it.
void chooseRenderer()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    const bool hasGpu = !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
    if (!hasGpu)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

} // namespace

int runOstrelHost(int &argc, char **argv, const std::function<void(QQuickWindow *)> &onStarted)
{
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QApplication::setOrganizationName(QStringLiteral("Ostrel"));
    QApplication::setDesktopFileName(QStringLiteral("ostrel"));
    chooseRenderer();
    Clock::pinLocalZone();
    // Widgets only for the tray menu; every screen is Qt Quick.
    QApplication app(argc, argv);
    // Closing the window is the client's decision (tray or quit), never the toolkit's.
    app.setQuitOnLastWindowClosed(false);

    registerPlatformPlugins();
    if (!ostrel::main()) {
        // Nothing to show: end with an error rather than live on without a window.
        PlatformServices::instance().releaseWindowing();
        return EXIT_FAILURE;
    }
    if (onStarted)
        onStarted(PlatformServices::instance().windowManager().quickWindow());
    const int code = app.exec();
    // The services hold windows, which must go while the application still exists.
    PlatformServices::instance().releaseWindowing();
    return code;
}

#include "host.h"

#include "core/platform/platform_services.h"
#include "core/platform/window_manager.h"
#include "main/ostrel_main.h"
#include "plugin_registrant.h"

#include <QApplication>
#include <cstdlib>

int runOstrelHost(int &argc, char **argv, const std::function<void(QQuickWindow *)> &onStarted)
{
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QApplication::setOrganizationName(QStringLiteral("Ostrel"));
    QApplication::setDesktopFileName(QStringLiteral("ostrel"));
    // Widgets only for the tray menu; every screen is Qt Quick.
    QApplication app(argc, argv);
    // Closing the window is the client's decision (tray or quit), never the toolkit's.
    app.setQuitOnLastWindowClosed(false);

    registerPlatformPlugins();
    if (!ostrel::main()) {
        // Nothing to show: end with an error rather than live on without a window.
        PlatformServices::instance().clear();
        return EXIT_FAILURE;
    }
    if (onStarted)
        onStarted(PlatformServices::instance().windowManager().quickWindow());
    const int code = app.exec();
    // The services hold windows, which must go while the application still exists.
    PlatformServices::instance().clear();
    return code;
}

#include "main/ostrel_main.h"

#include "core/layout/window_bounds.h"
#include "core/platform/memory_trim.h"
#include "core/platform/caret_blink.h"
#include "core/platform/app_lifecycle_io.h"
#include "core/platform/key_value_store.h"
#include "core/platform/platform_services.h"
#include "core/platform/quick_window_manager.h"
#include "core/platform/tray_service.h"
#include "core/settings/prefs_controller.h"
#include "core/state/app_container.h"
#include "core/theme/app_typography.h"
#include "features/auth/domain/auth_provider.h"
#include "main/korva_app_shell.h"
#include "core/update/update_module.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace ostrel {
namespace {

bool g_quitting = false;
QQmlEngine *g_engine = nullptr;
AppContainer *g_container = nullptr;
WindowBounds *g_bounds = nullptr;

} // namespace

WindowOptions initialWindowOptions(const KeyValueStore &store)
{
    WindowOptions options;
    const auto width = store.getDouble(u"window.width"_s);
    const auto height = store.getDouble(u"window.height"_s);
    // Both or neither: half a remembered size is no size.
    if (width && height)
        options.size = QSizeF(*width, *height);
    options.title = u"Ostrel"_s;
    return options;
}

namespace {

bool startRootView(WindowManager &window, const QUrl &rootView)
{
    g_engine = new QQmlEngine(qApp);
    g_engine->addImportPath(u"qrc:/qt/qml"_s);
    QObject::connect(g_engine, &QQmlEngine::quit, [] { quitOstrel(); });
    MemoryTrim::install(g_engine);

    QQmlComponent component(g_engine, rootView);
    QObject *root = component.create();
    auto *item = qobject_cast<QQuickItem *>(root);
    if (!item) {
        const QString reason = component.isError() ? component.errorString().trimmed()
                                                   : u"%1 is not a visual item"_s.arg(rootView.toString());
        qCritical().noquote() << "[Startup] the root view failed to load:" << reason;
        delete root;
        return false;
    }
    QQuickWindow *quick = window.quickWindow();
    if (!quick) {
        qCritical().noquote() << "[Startup] there is no window to show the root view in";
        delete item;
        return false;
    }
    item->setParentItem(quick->contentItem());
    item->setParent(quick->contentItem());
    auto fit = [item, quick] { item->setSize(quick->size()); };
    QObject::connect(quick, &QWindow::widthChanged, item, fit);
    QObject::connect(quick, &QWindow::heightChanged, item, fit);
    fit();
    if (auto *manager = qobject_cast<QuickWindowManager *>(&window))
        manager->markReady();
    return true;
}

} // namespace

const QUrl &rootViewUrl()
{
    static const QUrl url(u"qrc:/qt/qml/Ostrel/main/KorvaApp.qml"_s);
    return url;
}

bool main(const QUrl &rootView)
{
    // 1. The toolkit: fonts and locale before anything is drawn.
    AppTypography::installFonts();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CaretBlinkLimiter::install(qApp);

    // 2. The media engine starts with voice; nothing of it is needed before the first frame.

    auto &services = PlatformServices::instance();
    KeyValueStore &store = services.preferenceStore();
    WindowManager &window = services.windowManager();

    // 3. The window, hidden, at its remembered size.
    if constexpr (kIsDesktop) {
        window.applyOptions(initialWindowOptions(store));
        const bool maximized = store.getBool(u"window.maximized"_s).value_or(false);
        window.whenReadyToShow([&window, maximized] {
            window.show();
            window.focus();
            if (maximized)
                window.maximize();
        });
        // With no native updater on this platform there is nothing to initialise here; the in-app
        // checker runs from the shell.
        static_assert(!kHasAutoUpdate && kUseInAppUpdater);
    }

    // 4. The state container.
    g_container = new AppContainer(store, qApp);

    // 5. Every preference in memory before any screen reads one.
    g_container->prefs().load();

    // 6. Voice device settings are read by the voice session when it exists.

    g_bounds = new WindowBounds(window, store, g_container);
    auto *shell = new KorvaAppShell(window, services.tray(), store, *g_bounds, [] { quitOstrel(); }, &isQuitting, g_container);
    shell->start();

    // The sign-in session starts restoring from the stored tokens; the router follows it.
    g_container->auth();

    // 7. The root view. Without it there is nothing to show: the host ends the process with an
    // error instead of running on without a window.
    if (!startRootView(window, rootView))
        return false;
    // The in-app updater: once the first frame is on its way, then hourly and on focus.
    g_container->updates()->setQuit([] { quitOstrel(); });
    g_container->updates()->startScheduledChecks(window);
    return true;
}

QQmlEngine *engine()
{
    return g_engine;
}

bool isQuitting()
{
    return g_quitting;
}

void quitOstrel()
{
    g_quitting = true;
    auto &services = PlatformServices::instance();
    try {
        if (auto *tray = services.tray())
            tray->destroy();
    } catch (...) {
    }
    try {
        if (services.hasWindowManager())
            services.windowManager().destroy();
    } catch (...) {
    }
    hardExit();
}

} // namespace ostrel

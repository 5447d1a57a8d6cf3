#include "core/platform/key_value_store.h"
#include "core/platform/platform_services.h"
#include "core/platform/quick_window_manager.h"
#include "core/platform/tray_service.h"
#include "core/state/app_container.h"
#include "core/theme/tokens.h"
#include "features/auth/domain/auth_provider.h"
#include "main/ostrel_main.h"
#include "support/test_support.h"

#include <QProcess>
#include <QQuickItem>
#include <QtTest>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Stand-ins that say when they are torn down, for the child process that quits.
class LoudTray final : public TrayService {
public:
    void setUp(const QString &, const QString &, const QList<MenuEntry> &) override {}
    void destroy() override { std::puts("tray destroyed"); }
};
class LoudWindow final : public QuickWindowManager {
public:
    void destroy() override
    {
        std::puts("window destroyed");
        QuickWindowManager::destroy();
    }
};

int quitChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto &services = PlatformServices::instance();
    services.registerPreferenceStore(std::make_unique<MemoryStore>());
    services.registerTray(std::make_unique<LoudTray>());
    services.registerWindowManager(std::make_unique<LoudWindow>());
    if (!ostrel::main())
        return 4;
    QTimer::singleShot(0, [] { ostrel::quitOstrel(); });
    app.exec();
    return 3; // never reached when quitting works
}

// The host's start-up with a root view that does not exist.
int brokenRootChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto &services = PlatformServices::instance();
    services.registerPreferenceStore(std::make_unique<MemoryStore>());
    auto *manager = new QuickWindowManager;
    services.registerWindowManager(std::unique_ptr<WindowManager>(manager));
    if (!ostrel::main(QUrl(u"qrc:/qt/qml/Ostrel/main/NoSuchView.qml"_s))) {
        // As the host ends: the sign-in restore started before the view failed may still be
        // reading the stored session, and finishes in the application's last turns.
        PlatformServices::instance().releaseWindowing();
        return EXIT_FAILURE;
    }
    // A running client: what the broken start-up used to leave behind.
    QTimer::singleShot(500, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initialSize_data()
    {
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("first start") << QVariant() << QVariant() << QSizeF(1280, 800);
        QTest::newRow("remembered") << QVariant(1500.0) << QVariant(900.0) << QSizeF(1500, 900);
        QTest::newRow("width without height") << QVariant(1500.0) << QVariant() << QSizeF(1280, 800);
        QTest::newRow("height without width") << QVariant() << QVariant(900.0) << QSizeF(1280, 800);
        QTest::newRow("wrong kind") << QVariant(u"1500"_s) << QVariant(900.0) << QSizeF(1280, 800);
    }
    void initialSize()
    {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        QFETCH(QSizeF, expected);
        MemoryStore store;
        if (width.isValid())
            store.setValue(u"window.width"_s, width);
        if (height.isValid())
            store.setValue(u"window.height"_s, height);
        const WindowOptions options = ostrel::initialWindowOptions(store);
        QCOMPARE(options.size, expected);
        QCOMPARE(options.minimumSize, QSizeF(1000, 640));
        QCOMPARE(options.title, u"Ostrel"_s);
        QCOMPARE(options.background, QColor(Qt::black));
        QVERIFY(options.hideTitleBar);
    }

    // The whole start-up in this process: the remembered state and the preferences of the last run
    // are in force by the time the window is shown.
    void startupAppliesRememberedState()
    {
        auto store = std::make_unique<MemoryStore>();
        store->setValue(u"window.width"_s, 1500.0);
        store->setValue(u"window.height"_s, 900.0);
        store->setValue(u"window.maximized"_s, true);
        store->setValue(u"a11y.reduced_motion"_s, true);
        store->setValue(u"theme_mode"_s, u"light"_s);
        auto &services = PlatformServices::instance();
        services.registerPreferenceStore(std::move(store));
        auto *manager = new QuickWindowManager;
        services.registerWindowManager(std::unique_ptr<WindowManager>(manager));

        QVERIFY(ostrel::main());

        QQuickWindow *window = manager->quickWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->minimumSize(), QSize(1000, 640));
        QCOMPARE(window->title(), u"Ostrel"_s);
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window->windowState(), Qt::WindowMaximized);
        QCOMPARE(AppContainer::instance().motion().duration(), 0);
        auto *root = window->contentItem()->findChild<QQuickItem *>(u"korvaApp"_s);
        QVERIFY(root);
        QTRY_COMPARE(root->size(), QSizeF(window->size()));
        // The restored size is what the window was made with before it was maximized.
        window->showNormal();
        QTRY_COMPARE(window->size(), QSize(1500, 900));
        // The start reads the stored session from the credential store; it ends with the test
        // instead of being cut off half-way.
        QTRY_VERIFY_WITH_TIMEOUT(!AppContainer::instance().auth()->loading(), 10000);
    }

    // A root view that cannot be loaded ends the process with an error and says why, instead
    // of leaving it running with no window.
    void brokenRootViewExitsWithAnError()
    {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({u"--broken-root-child"_s});
        child.start();
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), EXIT_FAILURE);
        const QString log = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(log.contains(u"[Startup] the root view failed to load:"_s) && log.contains(u"NoSuchView.qml"_s),
                 qPrintable(log));
    }

    void quitDestroysTrayThenWindowAndExitsZero()
    {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({u"--quit-child"_s});
        child.start();
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), u"tray destroyed\nwindow destroyed\n"_s);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[argc - 1], "--quit-child") == 0)
        return quitChild(argc, argv);
    if (argc > 1 && qstrcmp(argv[argc - 1], "--broken-root-child") == 0)
        return brokenRootChild(argc, argv);
    QApplication app(argc, argv);
    TestStartup test;
    const int code = QTest::qExec(&test, argc, argv);
    PlatformServices::instance().releaseWindowing();
    return code;
}

#include "tst_startup.moc"

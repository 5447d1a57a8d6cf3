// The window frame's title bar against a recording window manager: a double click toggles
// maximize, a press alone never hands the pointer to the desktop (which would swallow the release
// and with it the double click), and a drag does.
#include "core/platform/platform_services.h"
#include "core/settings/prefs_controller.h"
#include "support/test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Loads WindowTitleBar.qml into a real window of 900 by 600 with a fake window manager behind it,
// whose state and move count the tests read.
struct TitleBarView {
    ContainerFixture fixture;
    // Owned by PlatformServices once the constructor has registered it. This pointer is only for
    // looking at it, and is not to be deleted here.
    FakeWindow *manager = new FakeWindow;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> frame;

    TitleBarView()
    {
        // Comes before the QML is created, so the title bar finds the fake from the start.
        PlatformServices::instance().registerWindowManager(std::unique_ptr<WindowManager>(manager));
        fixture.container->prefs().load();
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Ostrel/core/platform/WindowTitleBar.qml"_s));
        frame.reset(qobject_cast<QQuickItem *>(component.create()));
        // Without the frame no test here can run, so the process ends with the QML errors.
        if (!frame)
            qFatal("%s", qPrintable(component.errorString()));
        frame->setParentItem(window.contentItem());
        frame->setSize(QSizeF(900, 600));
        window.resize(900, 600);
        window.show();
    }
    ~TitleBarView()
    {
        // The frame goes before the services are cleared, so no item is left that could still
        // reach the window manager.
        frame.reset();
        PlatformServices::instance().clear();
    }
    // An empty spot of the title bar, right of the breadcrumb.
    QPoint titleBarSpot() const { return QPoint(500, 18); }
};

} // namespace

class TestWindowTitleBar : public QObject {
    Q_OBJECT

private slots:
    void doubleClickTogglesMaximize()
    {
        TitleBarView v;
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        QTest::mouseDClick(&v.window, Qt::LeftButton, {}, v.titleBarSpot());
        QVERIFY(v.manager->isMaximized());
        // Lets the double click interval run out, or the next press could be counted together with
        // the previous ones.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseDClick(&v.window, Qt::LeftButton, {}, v.titleBarSpot());
        QVERIFY(!v.manager->isMaximized());
        // Neither double click may have started a window move.
        QCOMPARE(v.manager->moves, 0);
    }

    void moveStartsOnlyOnceTheDragDoes()
    {
        TitleBarView v;
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        const QPoint start = v.titleBarSpot();
        QTest::mousePress(&v.window, Qt::LeftButton, {}, start);
        QCOMPARE(v.manager->moves, 0);
        // One pixel is below the drag distance, so it still counts as a shaky click.
        QTest::mouseMove(&v.window, start + QPoint(1, 0));
        QCOMPARE(v.manager->moves, 0);
        // Taken from the platform's style hints. With a distance of 10, for example, the moves end
        // 1, 12 and 30 pixels from the press, and only the second starts a window move.
        const int distance = QGuiApplication::styleHints()->startDragDistance();
        QTest::mouseMove(&v.window, start + QPoint(distance + 2, 0));
        QCOMPARE(v.manager->moves, 1);
        QTest::mouseMove(&v.window, start + QPoint(distance + 20, 4));
        // The same drag goes on, and the desktop must not be asked a second time.
        QCOMPARE(v.manager->moves, 1);
        QTest::mouseRelease(&v.window, Qt::LeftButton, {}, start + QPoint(distance + 20, 4));
        QVERIFY(!v.manager->isMaximized());
    }

    void captionButtonsActOnTheWindow()
    {
        TitleBarView v;
        QVERIFY(QTest::qWaitForWindowExposed(&v.window));
        auto *maximize = v.frame->findChild<QQuickItem *>(u"maximizeButton"_s);
        QVERIFY(maximize);
        // Mouse events are sent in window coordinates, so the button's centre is mapped from its
        // own.
        const QPoint centre = maximize->mapToScene(QPointF(maximize->width() / 2, maximize->height() / 2)).toPoint();
        QTest::mouseClick(&v.window, Qt::LeftButton, {}, centre);
        QVERIFY(v.manager->isMaximized());
        // Keeps the second click from being taken as the second half of a double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseClick(&v.window, Qt::LeftButton, {}, centre);
        QVERIFY(!v.manager->isMaximized());
    }
};

QTEST_MAIN(TestWindowTitleBar)
#include "tst_window_title_bar.moc"

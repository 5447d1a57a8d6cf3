/*
 * Checks how the application shell ties the window, the tray, the stored preferences and the
 * window bounds together. The fakes stand in for the window and the tray: tests call or emit on
 * them as a user would act, then look at visibility, the quit counter and the store. The shell has
 * to be started first, and the tray's availability set before that.
 */
#include "core/layout/window_bounds.h"
#include "core/platform/tray_service.h"
#include "main/korva_app_shell.h"
#include "support/test_support.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

class FakeTray final : public TrayService {
public:
    bool available = true;
    QString icon;
    QString tooltip;
    QList<MenuEntry> menu;
    void setUp(const QString &iconPath, const QString &tip, const QList<MenuEntry> &entries) override
    {
        // Stands for a desktop without a tray. The shell has to survive the exception and then
        // quit on close, since a hidden window could not be brought back.
        if (!available)
            throw std::runtime_error("no tray here");
        icon = iconPath;
        tooltip = tip;
        menu = entries;
    }
    void destroy() override {}
};

struct Fixture {
    FakeWindow window;
    FakeTray tray;
    MemoryStore store;
    WindowBounds bounds{window, store};
    int quits = 0;
    bool quitting = false;
    // Declared last because it uses all the members above. The callbacks read quits and quitting
    // through the fixture, so a test can change quitting at any time.
    KorvaAppShell shell{window, &tray, store, bounds, [this] { ++quits; }, [this] { return quitting; }};
};

} // namespace

class TestKorvaAppShell : public QObject {
    Q_OBJECT

private slots:
    void traySetUp()
    {
        Fixture f;
        f.shell.start();
        QVERIFY(f.shell.isTrayReady());
        QCOMPARE(f.tray.tooltip, u"Ostrel"_s);
        QVERIFY(QFile::exists(f.tray.icon));
        QCOMPARE(f.tray.menu.size(), 3);
        QCOMPARE(f.tray.menu.at(0).key, u"show"_s);
        QCOMPARE(f.tray.menu.at(0).label, u"Open Ostrel"_s);
        QVERIFY(f.tray.menu.at(1).key.isEmpty());
        QCOMPARE(f.tray.menu.at(2).key, u"quit"_s);
        QCOMPARE(f.tray.menu.at(2).label, u"Quit Ostrel"_s);
    }

    void closeRequest_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<QVariant>("closeToTray");
        QTest::addColumn<bool>("quitting");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("quits");
        // An invalid QVariant leaves the key out of the store; a missing preference counts as on.
        QTest::newRow("close to tray unset: hide") << true << QVariant() << false << true << 0;
        QTest::newRow("close to tray on: hide") << true << QVariant(true) << false << true << 0;
        QTest::newRow("close to tray off: quit") << true << QVariant(false) << false << false << 1;
        QTest::newRow("no tray: quit") << false << QVariant(true) << false << false << 1;
        // Quitting wins over the preference, or closing the window during a quit would only hide
        // it.
        QTest::newRow("while quitting: quit") << true << QVariant(true) << true << false << 1;
    }
    void closeRequest()
    {
        QFETCH(bool, trayAvailable);
        QFETCH(QVariant, closeToTray);
        QFETCH(bool, quitting);
        QFETCH(bool, hidden);
        QFETCH(int, quits);
        Fixture f;
        f.tray.available = trayAvailable;
        if (closeToTray.isValid())
            f.store.setValue(u"close_to_tray"_s, closeToTray);
        f.quitting = quitting;
        f.shell.start();
        f.window.show();
        f.window.close();
        QCOMPARE(!f.window.visible, hidden);
        QCOMPARE(f.quits, quits);
    }

    void trayEntries()
    {
        Fixture f;
        f.shell.start();
        f.window.close();
        QVERIFY(!f.window.visible);
        emit f.tray.leftClicked();
        QVERIFY(f.window.visible);
        f.window.hide();
        emit f.tray.menuChosen(u"show"_s);
        QVERIFY(f.window.visible);
        QCOMPARE(f.quits, 0);
        emit f.tray.menuChosen(u"quit"_s);
        QCOMPARE(f.quits, 1);
    }

    void windowEventsSaveBounds()
    {
        Fixture f;
        f.shell.start();
        f.window.resizeTo(QSizeF(1111, 777));
        // The size is not written at once: a save is pending first, and the store gets the width a
        // little later.
        QVERIFY(f.bounds.isSavePending());
        QTRY_COMPARE_WITH_TIMEOUT(f.store.getDouble(u"window.width"_s), std::optional<double>(1111), 2000);
    }
};

QTEST_GUILESS_MAIN(TestKorvaAppShell)
#include "tst_korva_app_shell.moc"

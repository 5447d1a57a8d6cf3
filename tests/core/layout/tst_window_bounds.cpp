/*
 * Drives the bounds memory through window events and then checks what reached the store, using the
 * number of writes as well as the values. Each test changes the fake window, lets the pending save
 * run out through `settle`, and reads the store back. Write counts matter because they show that
 * bursts are merged and that unchanged values are skipped. The last test builds its own objects,
 * since it has to destroy the window before the bounds object.
 */
#include "core/layout/window_bounds.h"
#include "support/test_support.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The window-bounds memory against a fake window and an in-memory store that counts writes.
class TestWindowBounds : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared before `bounds`, which is built from references to both, so they exist first
        // and are destroyed after it.
        FakeWindow window;
        MemoryStore store;
        WindowBounds bounds{window, store};
        Fixture() { bounds.followWindowEvents(); }
        // Lets the debounce run out.
        void settle() { QTRY_VERIFY_WITH_TIMEOUT(!bounds.isSavePending(), 2000); }
    };

private slots:
    void burstOfResizesWritesOnceAfterTheLast()
    {
        Fixture f;
        for (int i = 0; i < 20; ++i) {
            f.window.resizeTo(QSizeF(1300 + i, 820));
            QTest::qWait(20); // a drag: events well inside the debounce
        }
        // Still zero after about 20 x 20 ms of dragging, because every resize restarts the wait
        // instead of letting the first one expire.
        QCOMPARE(f.store.writeCount(), 0);
        f.settle();
        QCOMPARE(f.store.writeCount(), 3); // maximized, width, height
        // The last of the twenty widths, 1300 + 19; the earlier ones never reach the store.
        QCOMPARE(f.store.getDouble(u"window.width"_s), std::optional<double>(1319));
        QCOMPARE(f.store.getDouble(u"window.height"_s), std::optional<double>(820));
        QCOMPARE(f.store.getBool(u"window.maximized"_s), std::optional<bool>(false));
    }

    void unchangedSizeIsNotRewritten()
    {
        Fixture f;
        f.window.resizeTo(QSizeF(1500, 900));
        f.settle();
        const int writes = f.store.writeCount();
        f.window.resizeTo(QSizeF(1500, 900));
        f.settle();
        QCOMPARE(f.store.writeCount(), writes);
    }

    void maximizingTwiceWritesOnce()
    {
        Fixture f;
        f.window.resizeTo(QSizeF(1400, 850));
        f.settle();
        const int before = f.store.writeCount();
        f.window.setMaximized(true);
        f.settle();
        // One write more, for the flag alone: the stored width and height are left as they were.
        QCOMPARE(f.store.writeCount(), before + 1);
        QCOMPARE(f.store.getBool(u"window.maximized"_s), std::optional<bool>(true));
        f.bounds.scheduleSaveWindowBounds(); // a second maximize event
        f.settle();
        QCOMPARE(f.store.writeCount(), before + 1);
    }

    void maximizedWindowKeepsRestoredSize()
    {
        Fixture f;
        f.window.resizeTo(QSizeF(1400, 850));
        f.settle();
        f.window.maximizedFlag = true;
        // Set directly and not through `resizeTo`, so that the only event is `maximized` and the
        // save finds the flag and the screen-sized geometry together.
        f.window.currentSize = QSizeF(2560, 1440); // what a maximized window reports
        emit f.window.maximized();
        f.settle();
        QCOMPARE(f.store.getDouble(u"window.width"_s), std::optional<double>(1400));
        QCOMPARE(f.store.getDouble(u"window.height"_s), std::optional<double>(850));
        QCOMPARE(f.store.getBool(u"window.maximized"_s), std::optional<bool>(true));

        // Unmaximizing writes the flag back with the restored size.
        f.window.maximizedFlag = false;
        f.window.currentSize = QSizeF(1400, 850);
        emit f.window.unmaximized();
        f.settle();
        QCOMPARE(f.store.getBool(u"window.maximized"_s), std::optional<bool>(false));
        QCOMPARE(f.store.getDouble(u"window.width"_s), std::optional<double>(1400));
    }

    void failedSaveIsRetriedByTheNextEvent()
    {
        Fixture f;
        f.store.setFailWrites(true);
        f.window.resizeTo(QSizeF(1200, 700));
        f.settle();
        QVERIFY(!f.store.getDouble(u"window.width"_s));
        f.store.setFailWrites(false);
        // The same size as the failed attempt. It is written now only if a failed save was not
        // remembered as stored.
        f.window.resizeTo(QSizeF(1200, 700));
        f.settle();
        QCOMPARE(f.store.getDouble(u"window.width"_s), std::optional<double>(1200));
    }

    // At exit the window goes while the application still turns: a save due then must not read it.
    void windowGoneBeforeTheSaveIsDue()
    {
        MemoryStore store;
        auto window = std::make_unique<FakeWindow>();
        WindowBounds bounds(*window, store);
        bounds.followWindowEvents();
        window->resizeTo(QSizeF(1250, 760));
        QVERIFY(bounds.isSavePending());
        window.reset();
        QVERIFY(!bounds.isSavePending());
        // Called directly, past the debounce: even an explicit save must write nothing once the
        // window is gone.
        bounds.saveWindowBounds();
        QCOMPARE(store.writeCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWindowBounds)
#include "tst_window_bounds.moc"

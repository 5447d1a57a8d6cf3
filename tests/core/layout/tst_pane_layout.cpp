/*
 * Checks how the pane layout loads, clamps, drags and saves its widths and visibility flags. Each
 * test builds a notifier over its own in-memory store, so stored values must be set before the
 * notifier is constructed. The assertions then read either the notifier's current state or what
 * reached the store. Two of the tests are table-driven, with their rows in the matching _data
 * method.
 */
#include "core/layout/pane_layout_provider.h"
#include "core/platform/key_value_store.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestPaneLayout : public QObject {
    Q_OBJECT

private slots:
    void readsStoredLayoutClamped_data()
    {
        QTest::addColumn<QVariant>("remember");
        QTest::addColumn<double>("storedSidebar");
        QTest::addColumn<double>("storedMembers");
        QTest::addColumn<double>("sidebar");
        QTest::addColumn<double>("members");
        // An invalid QVariant leaves the setting unwritten, which must behave like true: 300 and
        // 200 come back unchanged.
        QTest::newRow("remembered") << QVariant() << 300.0 << 200.0 << 300.0 << 200.0;
        // The panes have different maximums, so the same stored 900 becomes 420 for the sidebar
        // and 360 for the members.
        QTest::newRow("too wide") << QVariant(true) << 900.0 << 900.0 << 420.0 << 360.0;
        QTest::newRow("too narrow") << QVariant(true) << 10.0 << 10.0 << 180.0 << 180.0;
        // Both stored widths are within range, so getting 240 shows that they were ignored rather
        // than clamped.
        QTest::newRow("not remembered") << QVariant(false) << 300.0 << 200.0 << 240.0 << 240.0;
    }
    void readsStoredLayoutClamped()
    {
        QFETCH(QVariant, remember);
        QFETCH(double, storedSidebar);
        QFETCH(double, storedMembers);
        QFETCH(double, sidebar);
        QFETCH(double, members);
        MemoryStore store;
        if (remember.isValid())
            store.setValue(u"remember_panel_widths"_s, remember);
        store.setValue(u"pane.sidebar.width"_s, storedSidebar);
        store.setValue(u"pane.members.width"_s, storedMembers);
        // Both flags are stored as the opposite of their defaults, so the checks below can't pass
        // on defaults alone.
        store.setValue(u"pane.sidebar.collapsed"_s, true);
        store.setValue(u"pane.members.visible"_s, false);
        PaneLayoutNotifier pane(store);
        QCOMPARE(pane.sidebarWidth(), sidebar);
        QCOMPARE(pane.membersWidth(), members);
        // Visibility is remembered either way.
        QVERIFY(pane.sidebarCollapsed());
        QVERIFY(!pane.membersVisible());
    }

    void setWidthClampsWithoutPersisting()
    {
        MemoryStore store;
        PaneLayoutNotifier pane(store);
        pane.setSidebarWidth(1000);
        QCOMPARE(pane.sidebarWidth(), 420.0);
        pane.setMembersWidth(50);
        QCOMPARE(pane.membersWidth(), 180.0);
        // Neither construction nor the setters may write; the clamped widths reach the store only
        // through persist().
        QCOMPARE(store.writeCount(), 0);
        pane.persist();
        QCOMPARE(store.getDouble(u"pane.sidebar.width"_s), std::optional<double>(420));
        QCOMPARE(store.getDouble(u"pane.members.width"_s), std::optional<double>(180));
    }

    void resetStoresDefault()
    {
        MemoryStore store;
        PaneLayoutNotifier pane(store);
        pane.setSidebarWidth(400);
        // Unlike the setter, a reset writes at once: 240 is in the store without a persist() call.
        pane.resetSidebarWidth();
        QCOMPARE(pane.sidebarWidth(), 240.0);
        QCOMPARE(store.getDouble(u"pane.sidebar.width"_s), std::optional<double>(240));
    }

    void widthsNotWrittenWhenNotRemembered()
    {
        MemoryStore store;
        store.setValue(u"remember_panel_widths"_s, false);
        {
            // The inner scope ends this notifier before the next one reads the same store, as a
            // restart would.
            PaneLayoutNotifier pane(store);
            pane.setSidebarWidth(350);
            pane.persist();
            // Members start visible, so one toggle stores false. The sidebar's collapsed flag is
            // expected in the store too, although it was never changed.
            pane.toggleMembers();
            QVERIFY(!store.getDouble(u"pane.sidebar.width"_s));
            QCOMPARE(store.getBool(u"pane.members.visible"_s), std::optional<bool>(false));
            QCOMPARE(store.getBool(u"pane.sidebar.collapsed"_s), std::optional<bool>(false));
        }
        PaneLayoutNotifier next(store);
        // The 350 lived only in the first notifier, so the width returns to its default while the
        // hidden members pane is remembered.
        QCOMPARE(next.sidebarWidth(), 240.0);
        QVERIFY(!next.membersVisible());
    }

    void failedWritesAreQuiet()
    {
        MemoryStore store;
        PaneLayoutNotifier pane(store);
        // Writes fail only from here on, after construction; the toggle must still take effect in
        // memory.
        store.setFailWrites(true);
        pane.toggleSidebar();
        QVERIFY(pane.sidebarCollapsed());
    }

    void dragArithmetic_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("paneOnLeft");
        QTest::addColumn<double>("expected");
        QTest::newRow("sidebar widens to the right") << 240.0 << 30.0 << 420.0 << true << 270.0;
        QTest::newRow("sidebar stops at its maximum") << 240.0 << 900.0 << 420.0 << true << 420.0;
        QTest::newRow("sidebar stops at 180") << 240.0 << -500.0 << 420.0 << true << 180.0;
        // For a pane on the right the sign of dx flips: 240 - (-30) = 270.
        QTest::newRow("members widen to the left") << 240.0 << -30.0 << 360.0 << false << 270.0;
        QTest::newRow("members narrow to the right") << 240.0 << 30.0 << 360.0 << false << 210.0;
        // 240 - (-500) = 740, which is cut to the maximum of 360.
        QTest::newRow("members stop at their maximum") << 240.0 << -500.0 << 360.0 << false << 360.0;
    }
    void dragArithmetic()
    {
        QFETCH(double, current);
        QFETCH(double, dx);
        QFETCH(double, max);
        QFETCH(bool, paneOnLeft);
        QFETCH(double, expected);
        // The minimum is fixed at 180 for both panes; only the maximum varies by row.
        QCOMPARE(PaneLayoutNotifier::draggedWidth(current, dx, 180, max, paneOnLeft), expected);
    }
};

// The notifier and store need no window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestPaneLayout)
#include "tst_pane_layout.moc"

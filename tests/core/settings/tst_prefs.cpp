/*
 * Follows a preference from the file to the screen. Stores keep typed values; PrefsController
 * reads them with load(), serves them through get() and writes changes back; the close-to-tray and
 * theme notifiers do the same for single settings. Two ways of writing are told apart: set()
 * throws on a refused kind or a failed write, while the setters meant for screens, such as
 * setPref(), log a warning and keep the old value. Most tests use the in-memory store of
 * ContainerFixture, where writes can be counted or made to fail, and the file tests work in a
 * temporary directory.
 */
#include "core/platform/key_value_store.h"
#include "core/settings/bool_pref_notifier.h"
#include "core/settings/prefs_controller.h"
#include "core/settings/window_behavior_provider.h"
#include "shared/widgets/app_overlay.h"
#include "core/theme/theme_provider.h"
#include "features/settings/domain/settings_model.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPrefs : public QObject {
    Q_OBJECT

private slots:
    void emptyStoreGivesDefaults()
    {
        ContainerFixture f;
        auto &prefs = f.container->prefs();
        prefs.load();
        // Together with the list below this fixes the number and order of the preferences. One
        // that is added, removed or moved needs a change here.
        QCOMPARE(generalPrefs().size(), 12);
        const QStringList order{u"appearance.grouping_window_minutes"_s, u"appearance.clock_24h"_s,
                                u"appearance.always_show_timestamps"_s, u"messages.enter_sends"_s,
                                u"messages.auto_embed_images"_s, u"messages.image_embed_width"_s,
                                u"a11y.reduced_motion"_s, u"notifications.desktop"_s,
                                u"notifications.suppress_in_dnd"_s, u"notifications.suppress_in_voice"_s,
                                u"notifications.muted_servers"_s, u"window.maximized"_s};
        for (int i = 0; i < order.size(); ++i) {
            const Pref &pref = generalPrefs().at(i);
            QCOMPARE(pref.key, order.at(i));
            // Nothing is stored, so the value must come from the preference's own default.
            QCOMPARE(prefs.get(pref), pref.defaultValue);
            QVERIFY2(!prefs.isModified(pref), qPrintable(pref.key));
        }
        QCOMPARE(prefs.get(GeneralPrefs::groupingWindowMinutes).toLongLong(), 2);
        QCOMPARE(prefs.get(GeneralPrefs::imageEmbedWidth).toLongLong(), 400);
        QCOMPARE(prefs.get(GeneralPrefs::clock24h).toBool(), true);
        QCOMPARE(prefs.get(GeneralPrefs::suppressInVoice).toBool(), false);
        QCOMPARE(prefs.get(GeneralPrefs::mutedServers).toStringList(), QStringList());
    }

    void resetRemovesKeyAndRestoresDefault()
    {
        ContainerFixture f;
        auto &prefs = f.container->prefs();
        prefs.load();
        prefs.set(GeneralPrefs::imageEmbedWidth, 600);
        QCOMPARE(prefs.get(GeneralPrefs::imageEmbedWidth).toLongLong(), 600);
        QVERIFY(prefs.isModified(GeneralPrefs::imageEmbedWidth));
        // The value has to reach the store too, not only the copy that get() reads.
        QVERIFY(f.store.value(u"messages.image_embed_width"_s).has_value());

        prefs.reset(GeneralPrefs::imageEmbedWidth);
        QCOMPARE(prefs.get(GeneralPrefs::imageEmbedWidth).toLongLong(), 400);
        // Reset removes the key instead of writing 400, so the preference goes back to following
        // its default.
        QVERIFY(!f.store.value(u"messages.image_embed_width"_s).has_value());
        QVERIFY(!prefs.isModified(GeneralPrefs::imageEmbedWidth));
    }

    void wrongKindReadsDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        // Stored values are not converted. Read as a boolean, 0 would give false, but the default,
        // true, applies.
        QTest::newRow("int under bool") << u"appearance.clock_24h"_s << QVariant(qint64(0));
        QTest::newRow("text under int") << u"messages.image_embed_width"_s << QVariant(u"600"_s);
        // A double in the store is refused even when it is whole. The conversion of 5.0 to 5
        // belongs to setPref(), not to loading.
        QTest::newRow("double under int") << u"appearance.grouping_window_minutes"_s << QVariant(5.0);
        QTest::newRow("bool under list") << u"notifications.muted_servers"_s << QVariant(true);
    }
    void wrongKindReadsDefault()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        ContainerFixture f;
        // Stored before load(), which is what picks up the values.
        f.store.setValue(key, stored);
        auto &prefs = f.container->prefs();
        prefs.load();
        // The lookup result is used unchecked, so each key in the table has to be a known
        // preference.
        const Pref pref = *findGeneralPref(key);
        QCOMPARE(prefs.get(pref), pref.defaultValue);
        // An unusable stored value counts as not modified, although its key is present in the
        // store.
        QVERIFY(!prefs.isModified(pref));
    }

    void modifiedMarks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("modified");
        // For booleans and integers the value decides: the key is now stored, yet a value equal to
        // the default is not marked.
        QTest::newRow("bool equal to default") << u"appearance.clock_24h"_s << QVariant(true) << false;
        QTest::newRow("bool differs") << u"appearance.clock_24h"_s << QVariant(false) << true;
        QTest::newRow("int equal to default") << u"appearance.grouping_window_minutes"_s << QVariant(qint64(2)) << false;
        QTest::newRow("int differs") << u"appearance.grouping_window_minutes"_s << QVariant(qint64(7)) << true;
        // A stored list is modified even when empty, as the default is.
        QTest::newRow("empty list") << u"notifications.muted_servers"_s << QVariant(QStringList{}) << true;
    }
    void modifiedMarks()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, modified);
        ContainerFixture f;
        auto &prefs = f.container->prefs();
        prefs.load();
        const Pref pref = *findGeneralPref(key);
        prefs.set(pref, value);
        QCOMPARE(prefs.isModified(pref), modified);
    }

    void unsupportedKindIsRefusedAndNothingWritten()
    {
        ContainerFixture f;
        auto &prefs = f.container->prefs();
        prefs.load();
        // Records change signals, so the test can show that a refused value is not announced
        // either.
        QSignalSpy changes(&prefs, &PrefsController::prefChanged);
        try {
            prefs.set(GeneralPrefs::clock24h, QVariant(QDateTime::currentDateTime()));
            // Reached only if set() did not throw. QFAIL then leaves the test.
            QFAIL("an unsupported kind was accepted");
        } catch (const std::invalid_argument &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(u"appearance.clock_24h"_s), qPrintable(message));
            QVERIFY2(message.contains(u"QDateTime"_s), qPrintable(message));
            // The message has to name the preference, the kind that was given and every kind that
            // would have been accepted.
            for (const auto *kind : {"boolean", "integer", "double", "text", "list of texts"})
                QVERIFY2(message.contains(QLatin1String(kind)), qPrintable(message));
        }
        QCOMPARE(f.store.writeCount(), 0);
        QVERIFY(f.store.all().isEmpty());
        QCOMPARE(changes.count(), 0);
    }

    void failedWriteLeavesMirror()
    {
        ContainerFixture f;
        auto &prefs = f.container->prefs();
        prefs.load();
        f.store.setFailWrites(true);
        // The write comes before the value in memory changes, so a store that throws leaves get()
        // on the old value, here the default true.
        QVERIFY_THROWS_EXCEPTION(StoreWriteError, prefs.set(GeneralPrefs::enterSends, false));
        QCOMPARE(prefs.get(GeneralPrefs::enterSends).toBool(), true);
    }

    // What screens call must never throw: a failed write keeps the old value and is shown as an
    // error toast instead of ending the process.
    void screenSettersReportFailedWrites_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::newRow("BoolPrefNotifier::set") << u"bool"_s;
        QTest::newRow("setThemeMode") << u"theme"_s;
        QTest::newRow("setPref") << u"setPref"_s;
        QTest::newRow("resetPref") << u"resetPref"_s;
        QTest::newRow("resetAll") << u"resetAll"_s;
    }
    void screenSettersReportFailedWrites()
    {
        QFETCH(QString, setter);
        ContainerFixture f;
        auto &prefs = f.container->prefs();
        // The three seeds differ from what the setters below will write, so each setter has a real
        // change to make, and the old values can be recognised afterwards.
        f.store.setValue(GeneralPrefs::clock24h.key, false);
        f.store.setValue(u"theme_mode"_s, u"light"_s);
        f.store.setValue(u"close_to_tray"_s, true);
        prefs.load();
        // Has to exist before the setter runs, since the toast is caught from its signal.
        OverlayHost overlay;
        QSignalSpy toasts(&overlay, &OverlayHost::toastRequested);
        // Switched on after the seeding and loading, which need a working store.
        f.store.setFailWrites(true);
        // Announces the expected warning beforehand. QTest also fails the test if no such message
        // comes, so this line checks the logging as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Prefs\\] could not save .* write refused$"_s));

        try {
            if (setter == u"bool"_s)
                f.container->closeToTray()->set(false);
            else if (setter == u"theme"_s)
                f.container->themeMode()->setThemeMode(u"dark"_s);
            else if (setter == u"setPref"_s)
                prefs.setPref(GeneralPrefs::clock24h.key, true);
            else if (setter == u"resetPref"_s)
                prefs.resetPref(GeneralPrefs::clock24h.key);
            else
                prefs.resetAll();
        } catch (const std::exception &e) {
            // An exception that gets this far is the failure being tested for: called from QML, it
            // would have no handler.
            QFAIL(e.what());
        }

        // One failed action gives one toast, also for resetAll.
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().at(0).toString(), u"Could not save the setting."_s);
        QCOMPARE(toasts.first().at(1).toInt(), int(ToastKind::Error));
        // All three values are checked whichever setter ran, so a setter that touched one of the
        // others would be noticed.
        QCOMPARE(f.container->closeToTray()->value(), true);
        QCOMPARE(f.container->themeMode()->mode(), u"light"_s);
        QCOMPARE(prefs.get(GeneralPrefs::clock24h).toBool(), false);
    }

    // QML hands every number over as a double, also Math.round(x).
    void integerPreferenceFromQml_data()
    {
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<bool>("accepted");
        // Rows that are refused expect 400, the default width, because nothing was stored before.
        QTest::addColumn<qint64>("readBack");
        QTest::newRow("whole double") << QVariant(600.0) << true << qint64(600);
        QTest::newRow("negative whole double") << QVariant(-2.0) << true << qint64(-2);
        QTest::newRow("integer") << QVariant(qint64(320)) << true << qint64(320);
        // A fraction is refused rather than rounded, so 600.5 becomes neither 600 nor 601.
        QTest::newRow("fraction") << QVariant(600.5) << false << qint64(400);
        QTest::newRow("not a number") << QVariant(std::nan("")) << false << qint64(400);
        // Far above the largest 64-bit integer, about 9.2e18. It has to be caught before the
        // conversion, which is undefined in C++ for such a value.
        QTest::newRow("beyond the integers") << QVariant(1e300) << false << qint64(400);
    }
    void integerPreferenceFromQml()
    {
        QFETCH(QVariant, given);
        QFETCH(bool, accepted);
        QFETCH(qint64, readBack);
        ContainerFixture f;
        auto &prefs = f.container->prefs();
        prefs.load();
        // Expected only for refused rows. An unexpected warning in an accepted row is not hidden.
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"takes a whole number"_s));
        prefs.setPref(GeneralPrefs::imageEmbedWidth.key, given);
        QCOMPARE(prefs.get(GeneralPrefs::imageEmbedWidth), QVariant(readBack));
        // getInt() gives nothing for a double, so a value here proves that 600.0 was stored as the
        // integer 600.
        QCOMPARE(f.store.getInt(GeneralPrefs::imageEmbedWidth.key).has_value(), accepted);
        if (accepted)
            QCOMPARE(*f.store.getInt(GeneralPrefs::imageEmbedWidth.key), readBack);
        // An accepted value is written exactly once, a refused one not at all.
        QCOMPARE(f.store.writeCount(), accepted ? 1 : 0);
    }

    void watcherSeesOnlyItsKey()
    {
        ContainerFixture f;
        auto &prefs = f.container->prefs();
        prefs.load();
        QObject context;
        QList<QVariant> clockChanges;
        QList<QVariant> widthChanges;
        // Each watcher collects into its own list, so a change reported to the wrong one shows up
        // as an extra entry.
        prefs.watch(GeneralPrefs::clock24h, &context, [&](const QVariant &v) { clockChanges << v; });
        prefs.watch(GeneralPrefs::imageEmbedWidth, &context, [&](const QVariant &v) { widthChanges << v; });

        prefs.set(GeneralPrefs::clock24h, false);
        // The watcher is handed the new value and was not called on registration, or the list
        // would hold two entries.
        QCOMPARE(clockChanges, QList<QVariant>{QVariant(false)});
        QVERIFY(widthChanges.isEmpty());

        // Writing the value it already has is no change for the watcher.
        prefs.set(GeneralPrefs::clock24h, false);
        QCOMPARE(clockChanges.size(), 1);

        prefs.reset(GeneralPrefs::clock24h);
        // A reset is reported as a change as well, with the default as the new value.
        QCOMPARE(clockChanges.last(), QVariant(true));
        QVERIFY(widthChanges.isEmpty());
    }

    void typesSurviveReload()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prefs.json"_s);
        {
            // The inner scope ends this store before the file is opened again, so the second one
            // can only know what reached the disk.
            JsonFileStore store(path);
            store.setValue(u"b"_s, true);
            store.setValue(u"i"_s, qint64(42));
            // This is 2^53 + 1, the first whole number a double cannot hold. If the file passed it
            // through a double, it would come back as 9007199254740992.
            store.setValue(u"big"_s, qint64(9007199254740993LL));
            store.setValue(u"d"_s, 1500.0);
            store.setValue(u"whole_double"_s, 3.0);
            store.setValue(u"s"_s, u"dark"_s);
            store.setValue(u"l"_s, QStringList{u"srv-1"_s, u"srv-2"_s});
        }
        JsonFileStore reloaded(path);
        QCOMPARE(reloaded.getBool(u"b"_s), std::optional<bool>(true));
        QCOMPARE(reloaded.getInt(u"i"_s), std::optional<qint64>(42));
        QCOMPARE(reloaded.getInt(u"big"_s), std::optional<qint64>(9007199254740993LL));
        QCOMPARE(reloaded.getDouble(u"d"_s), std::optional<double>(1500.0));
        // A double that happens to be whole stays a double.
        QCOMPARE(reloaded.getDouble(u"whole_double"_s), std::optional<double>(3.0));
        // A plain JSON number 3 would not tell the two kinds apart, so the kind itself has to
        // survive in the file.
        QVERIFY(!reloaded.getInt(u"whole_double"_s));
        QCOMPARE(reloaded.getString(u"s"_s), std::optional<QString>(u"dark"_s));
        QCOMPARE(reloaded.getStringList(u"l"_s), std::optional<QStringList>(QStringList{u"srv-1"_s, u"srv-2"_s}));
        // The typed getters do not convert: the integer 42 is not read as true.
        QVERIFY(!reloaded.getBool(u"i"_s));
    }

    void damagedFileIsSetAsideAndDefaultsApply_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Breaks off after a key, as when writing stopped half way.
        QTest::newRow("truncated") << QByteArray("{\"version\":1,\"values\":{\"a\":");
        // Valid JSON, so a successful parse alone is not enough. The top level must be an object.
        QTest::newRow("not an object") << QByteArray("[1,2,3]");
        // The explicit length keeps the zero byte at the front from ending the array at once. It
        // counts the eleven bytes written out plus the literal's closing zero.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
    }
    void damagedFileIsSetAsideAndDefaultsApply()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prefs.json"_s);
        {
            // Closed at the end of the inner scope, so the content is on disk before the store
            // opens the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        JsonFileStore store(path);
        QVERIFY(store.recoveredFromCorruptFile());
        // Nothing is salvaged from a damaged file. The store starts empty, and readers fall back
        // to their defaults.
        QVERIFY(store.all().isEmpty());
        QFile aside(path + u".corrupt"_s);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The copy set aside holds the original bytes unchanged, so what was in the file is not
        // lost.
        QCOMPARE(aside.readAll(), content);
        // The store keeps working after the recovery.
        store.setValue(u"theme_mode"_s, u"light"_s);
        // A second store on the same path reads the value, which shows that a good file has
        // replaced the damaged one.
        QCOMPARE(JsonFileStore(path).getString(u"theme_mode"_s), std::optional<QString>(u"light"_s));
    }

    void themeModeReadsDarkForUnknownText_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("mode");
        QTest::newRow("absent") << QVariant() << u"dark"_s;
        QTest::newRow("light") << QVariant(u"light"_s) << u"light"_s;
        QTest::newRow("system") << QVariant(u"system"_s) << u"system"_s;
        // Text that is no mode name is treated like a missing key, and so is a value of another
        // kind in the last row.
        QTest::newRow("unknown text") << QVariant(u"sepia"_s) << u"dark"_s;
        QTest::newRow("wrong kind") << QVariant(true) << u"dark"_s;
    }
    void themeModeReadsDarkForUnknownText()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, mode);
        MemoryStore store;
        if (stored.isValid())
            store.setValue(u"theme_mode"_s, stored);
        // Built after the store is filled, because the mode is checked straight after
        // construction.
        ThemeModeNotifier notifier(store);
        QCOMPARE(notifier.mode(), mode);
    }

    void themeModeIsStoredByName()
    {
        MemoryStore store;
        ThemeModeNotifier notifier(store);
        QSignalSpy spy(&notifier, &ThemeModeNotifier::modeChanged);
        notifier.setThemeMode(u"system"_s);
        QCOMPARE(store.getString(u"theme_mode"_s), std::optional<QString>(u"system"_s));
        QCOMPARE(spy.count(), 1);
        // An unknown name throws even from this screen setter, unlike a failed write, which ends
        // in a toast. The mode set before stays in force.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, notifier.setThemeMode(u"blue"_s));
        QCOMPARE(notifier.mode(), u"system"_s);
    }
};

QTEST_MAIN(TestPrefs)
#include "tst_prefs.moc"

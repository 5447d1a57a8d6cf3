/*
 * Checks the settings catalogue and the state behind its screen: which sections are listed, what a
 * search finds, how preferences are marked and reset, and how some subtitles are computed. The
 * screen tests build a fresh ContainerFixture, lay a SettingsScreenState over its preferences,
 * change one or the other, and compare the resulting lists as plain strings. The reset tests take
 * their input from the catalogue itself, so a newly added preference row is covered without being
 * named here. Where it matters what was persisted, they look into the fixture's store as well as
 * asking the controller.
 */
#include "core/settings/prefs_controller.h"
#include "core/settings/window_behavior_provider.h"
#include "features/settings/domain/settings_model.h"
#include "features/settings/domain/settings_module.h"
#include "features/settings/domain/settings_screen.h"
#include "features/settings/domain/settings_sections.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Flattens the groups to row ids in display order, so one comparison covers both content and
// order. A row without an id still adds an empty string, which makes that comparison fail instead
// of hiding the row.
QStringList rowIds(const QVariantList &groups)
{
    QStringList ids;
    for (const auto &group : groups)
        for (const auto &row : group.toMap().value(u"rows"_s).toList())
            ids << row.toMap().value(u"id"_s).toString();
    return ids;
}

// Joins key and count, as in "voice:5", so a single QCOMPARE checks order, presence and number of
// rows. A missing count would read as 0, the same as a section that has none, like "privacy:0".
QStringList navWithCounts(const SettingsScreenState &state)
{
    QStringList out;
    for (const auto &item : state.navItems()) {
        const auto map = item.toMap();
        out << map.value(u"key"_s).toString() + u':' + QString::number(map.value(u"count"_s).toInt());
    }
    return out;
}

// Every row of the catalogue that edits a general preference, with a value other than its default.
QList<QPair<SettingDef, QVariant>> prefRows()
{
    QList<QPair<SettingDef, QVariant>> out;
    for (const auto &section : buildSettingsSections())
        for (const auto &group : section.groups)
            for (const auto &row : group.rows) {
                // Rows with another kind of binding have no general preference to look up, so they
                // must be skipped before the lookup below.
                if (row.binding != SettingBinding::pref)
                    continue;
                // The result is dereferenced unchecked: a row bound as a preference must carry a
                // key that findGeneralPref knows.
                const Pref pref = *findGeneralPref(row.bindingKey);
                QVariant other;
                // The other value has to differ from the default but keep its type. A true becomes
                // false, and an integer default of 2 with a step of 1 would become 3. An integer
                // row with a step of 0 would yield its own default again and so break the tests
                // built on this list.
                switch (pref.defaultValue.typeId()) {
                case QMetaType::Bool: other = !pref.defaultValue.toBool(); break;
                case QMetaType::LongLong: other = qint64(pref.defaultValue.toLongLong() + row.step); break;
                // Stops the whole test program, so a preference of a new kind needs its own case
                // here before its row can join the catalogue.
                default: qFatal("unexpected kind for %s", qPrintable(row.id));
                }
                out.append({row, other});
            }
    return out;
}

} // namespace

class TestSettingsCatalog : public QObject {
    Q_OBJECT

private slots:
    void sectionsInNavigationOrder()
    {
        // Nothing is selected or searched before the first checks, so they describe the state as
        // the screen first opens.
        ContainerFixture fx;
        SettingsScreenState state(fx.container->prefs());
        QCOMPARE(state.selectedSection(), u"account"_s);
        // "profile" has no builder, so it is never listed.
        QCOMPARE(navWithCounts(state),
                 (QStringList{u"account:5"_s, u"privacy:0"_s, u"appearance:5"_s, u"accessibility:3"_s,
                              u"textImages:4"_s, u"notifications:5"_s, u"voice:5"_s, u"keybinds:12"_s,
                              u"appWindow:3"_s, u"advanced:1"_s}));
        QCOMPARE(state.shownTitle(), u"My Account"_s);
        QCOMPARE(state.shownSubtitle(), u"Your sign-in details and how you reach this account."_s);
    }

    // Qt Test runs this before search() because of the _data suffix, then calls search() once per
    // row. "nav" holds the sections that remain with their match counts, "shown" the section
    // displayed, and "rows" the ids within that section alone.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("nav");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("label") << u"tray"_s << QStringList{u"appWindow:1"_s} << u"appWindow"_s
                               << QStringList{u"app.close_to_tray"_s};
        QTest::newRow("static description") << u"feeding back"_s << QStringList{u"voice:1"_s} << u"voice"_s
                                            << QStringList{u"voice.echo_cancellation"_s};
        QTest::newRow("keyword") << u"krisp"_s << QStringList{u"voice:1"_s} << u"voice"_s
                                 << QStringList{u"voice.noise_suppression"_s};
        // The id is built from the group and label, but the match comes from the key names, typed
        // with a blank between them.
        QTest::newRow("keyword of a keybind (its keys)") << u"ctrl b"_s << QStringList{u"keybinds:1"_s}
                                                         << u"keybinds"_s
                                                         << QStringList{u"keybinds.layout.toggle_sidebar"_s};
        // Computed subtitles (the toggles' two wordings) are not searched.
        QTest::newRow("dynamic description ignored") << u"quits ostrel completely"_s << QStringList{} << QString()
                                                     << QStringList{};
        // A match on the section's title brings in all its rows: the count of 3 equals the one
        // listed without a search.
        QTest::newRow("section title") << u"app & window"_s << QStringList{u"appWindow:3"_s} << u"appWindow"_s
                                       << QStringList{u"app.close_to_tray"_s, u"app.start_maximized"_s,
                                                      u"app.version"_s};
        QTest::newRow("section title with rows") << u"text & images"_s << QStringList{u"textImages:4"_s}
                                                 << u"textImages"_s
                                                 << QStringList{u"text.enter_sends"_s, u"text.always_timestamps"_s,
                                                                u"text.auto_embed"_s, u"text.embed_width"_s};
        // The query is in capitals while the label is not, so matching has to ignore case.
        QTest::newRow("case") << u"GROUPING WINDOW"_s << QStringList{u"appearance:1"_s} << u"appearance"_s
                              << QStringList{u"appearance.grouping_window"_s};
        // Accents are dropped from the query before comparing, so "Désktop" finds "Desktop".
        QTest::newRow("accents in the query") << u"Désktop notificátions"_s << QStringList{u"notifications:1"_s}
                                              << u"notifications"_s << QStringList{u"notifications.desktop"_s};
        // Without a match there is no section to fall back on, so the shown key is empty and there
        // are no groups.
        QTest::newRow("no match") << u"zzz nothing"_s << QStringList{} << QString() << QStringList{};
        // The selection stays on "My Account", which has no match: the first listed section shows.
        QTest::newRow("first section with a match") << u"time"_s
                                                    << QStringList{u"appearance:2"_s, u"accessibility:1"_s,
                                                                   u"textImages:1"_s}
                                                    << u"appearance"_s
                                                    << QStringList{u"appearance.grouping_window"_s,
                                                                   u"appearance.clock"_s};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, nav);
        QFETCH(QString, shown);
        QFETCH(QStringList, rows);
        // A new fixture for each data row keeps one query from affecting the next.
        ContainerFixture fx;
        SettingsScreenState state(fx.container->prefs());
        state.setQuery(query);
        QCOMPARE(navWithCounts(state), nav);
        QCOMPARE(state.shownSection(), shown);
        QCOMPARE(rowIds(state.groups()), rows);
        // Searching changes only what is shown. The selection stays put, so it is still there when
        // the query is cleared.
        QCOMPARE(state.selectedSection(), u"account"_s);
        // Panels are shown only while no search is active.
        QVERIFY(state.panels().isEmpty());
    }

    void panelsOnlyWithoutQuery()
    {
        ContainerFixture fx;
        SettingsScreenState state(fx.container->prefs());
        // The panel belongs to this section, so it must be selected first; the default section
        // would not show it.
        state.setSelectedSection(u"notifications"_s);
        QCOMPARE(state.panels(), QStringList{u"mutedServers"_s});
        // The query is chosen to match within the same section. With the shown section unchanged,
        // the empty panel list can only come from the search being active.
        state.setQuery(u"sound"_s);
        QCOMPARE(state.shownSection(), u"notifications"_s);
        QVERIFY(state.panels().isEmpty());
    }

    // Ids are lower case, and a run of characters other than letters and digits becomes one
    // underscore: the blank, slash and blank in "Previous / next" give "previous_next".
    void keybindIds_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("id");
        QTest::newRow("slash and blanks") << u"Navigate"_s << u"Previous / next channel"_s
                                          << u"keybinds.navigate.previous_next_channel"_s;
        QTest::newRow("one word") << u"Composer"_s << u"Send"_s << u"keybinds.composer.send"_s;
        // The final "!" also becomes an underscore and is not trimmed, hence the id ending in "_".
        QTest::newRow("trailing") << u"Voice"_s << u"Mute / unmute!"_s << u"keybinds.voice.mute_unmute_"_s;
    }

    void keybindIds()
    {
        QFETCH(QString, group);
        QFETCH(QString, label);
        QFETCH(QString, id);
        QCOMPARE(keybindRowId(group, label), id);
    }

    // Every row bound to a preference: a change marks it, "Reset" returns the default and clears
    // the mark.
    void resetEveryPrefRow()
    {
        ContainerFixture fx;
        auto &prefs = fx.container->prefs();
        SettingsScreenState state(prefs);
        const auto rows = prefRows();
        // A lower bound on the input: with an empty list the loop below would pass without having
        // checked anything.
        QVERIFY(rows.size() >= 11);
        for (const auto &[row, other] : rows) {
            const Pref pref = *findGeneralPref(row.bindingKey);
            prefs.set(pref, other);
            QVERIFY2(state.isModified(pref.key), qPrintable(row.id));
            state.resetPref(pref.key);
            QVERIFY2(!state.isModified(pref.key), qPrintable(row.id));
            QCOMPARE(prefs.get(pref), pref.defaultValue);
            // Resetting has to remove the stored entry, not write the default into it. Reading
            // through the controller gives the same value in both cases, so only the store can
            // tell them apart.
            QVERIFY2(!fx.store.value(pref.key).has_value(), qPrintable(row.id));
        }
    }

    void restoreDefaultsOfAGroup()
    {
        ContainerFixture fx;
        auto &prefs = fx.container->prefs();
        SettingsScreenState state(prefs);
        state.setSelectedSection(u"appearance"_s);
        // Groups are addressed by position. The title check that follows ties the index to the
        // intended group, so a reordered section fails there and not in a confusing way further
        // down.
        const int messages = 1;
        QCOMPARE(state.groups().at(messages).toMap().value(u"title"_s).toString(), u"Messages"_s);
        QVERIFY(!state.groupModified(messages));
        // Two changes inside the group and one outside it, to show that restoring covers the whole
        // group and stops at its edge.
        prefs.set(GeneralPrefs::clock24h, false);
        prefs.set(GeneralPrefs::groupingWindowMinutes, qint64(9));
        prefs.set(GeneralPrefs::enterSends, false); // another section's: left alone
        QVERIFY(state.groupModified(messages));
        QVERIFY(!state.groupModified(0));
        state.restoreGroup(messages);
        QVERIFY(!state.groupModified(messages));
        QCOMPARE(prefs.get(GeneralPrefs::clock24h), QVariant(true));
        // Back from 9 to the default of 2.
        QCOMPARE(prefs.get(GeneralPrefs::groupingWindowMinutes), QVariant(qint64(2)));
        QVERIFY(state.isModified(GeneralPrefs::enterSends.key));
    }

    void resetAllLeavesDedicatedPreferences()
    {
        ContainerFixture fx;
        auto &prefs = fx.container->prefs();
        // Changes every bound row first. The last check of this test relies on it too, since no
        // other line here touches increaseContrast.
        for (const auto &[row, other] : prefRows())
            prefs.set(*findGeneralPref(row.bindingKey), other);
        // Set by hand because it holds a list: prefRows() yields only booleans and integers.
        prefs.set(GeneralPrefs::mutedServers, QStringList{u"s1"_s});
        // These two are changed through their own objects instead of the general preferences, and
        // the reset must leave their stored values at false.
        fx.container->closeToTray()->set(false);
        fx.container->settings()->noiseSuppression()->set(false);
        fx.container->settings()->resetAllSettings();
        for (const auto &pref : generalPrefs())
            QVERIFY2(!prefs.isModified(pref), qPrintable(pref.key));
        QCOMPARE(fx.store.value(u"close_to_tray"_s), std::optional<QVariant>(false));
        QCOMPARE(fx.store.value(u"noise_suppression"_s), std::optional<QVariant>(false));
        // Beyond the registry: "Increase contrast" is kept.
        QVERIFY(prefs.isModified(GeneralPrefs::increaseContrast));
    }

    // Up to 30 fps the text is fixed, whatever the resolution. Above that it quotes a bitrate that
    // grows with (fps / 30)^0.7: 60 fps gives 2^0.7, so 6498 kbps is shown as 6.5 Mbps.
    void computedSubtitles_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 fps") << u"p1080"_s << 30 << u"What your shared screen is captured and sent at"_s;
        QTest::newRow("15 fps") << u"p1440"_s << 15 << u"What your shared screen is captured and sent at"_s;
        // 4000 × 2^0.7 = 6498.0 kbps
        QTest::newRow("60 fps") << u"p1080"_s << 60 << u"Smooth motion, at about 6.5 Mbps up and a heavier CPU load"_s;
        // 6000 × 4^0.7 = 15835.9 → 15836 kbps
        QTest::newRow("120 fps") << u"p1440"_s << 120 << u"Smooth motion, at about 15.8 Mbps up and a heavier CPU load"_s;
    }

    void computedSubtitles()
    {
        QFETCH(QString, resolution);
        QFETCH(int, fps);
        QFETCH(QString, text);
        QCOMPARE(SettingsModule::shareQualityDescription(resolution, fps), text);
    }

    void brightnessSubtitle()
    {
        QCOMPARE(SettingsModule::brightnessDescription(1.0), u"Dim shared screens that arrive over-exposed"_s);
        // 73.4 % is shown as a whole percentage.
        QCOMPARE(SettingsModule::brightnessDescription(0.734), u"Shared screens dimmed to 73%"_s);
        ContainerFixture fx;
        auto *brightness = fx.container->settings()->shareBrightness();
        // 0.2 lies below the lowest brightness accepted, so it is raised to 0.5. The store must
        // receive the raised value too, not the one passed in.
        brightness->set(0.2);
        QCOMPARE(brightness->value().toDouble(), 0.5);
        QCOMPARE(fx.store.value(u"screen_share_brightness"_s), std::optional<QVariant>(0.5));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without that its meta-object would not link.
QTEST_MAIN(TestSettingsCatalog)
#include "tst_settings_catalog.moc"

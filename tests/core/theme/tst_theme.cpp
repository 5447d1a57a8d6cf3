/*
 * Checks the theme from its fixed colour tables up to the live AppTheme: exact values by role,
 * blending between two sets, the choice between dark and light, and the animated switch. The
 * glyph, colour and mode tests call static functions and share no state. The last two tests each
 * build their own ContainerFixture, load the preferences and then change the mode, because the
 * animation depends on what was loaded.
 */
#include "core/platform/system_appearance.h"
#include "core/settings/prefs_controller.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/theme/korva_colors.h"
#include "core/theme/theme_provider.h"
#include "core/theme/tokens.h"
#include "features/settings/domain/settings_model.h"
#include "support/test_support.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestTheme : public QObject {
    Q_OBJECT

    static QColor roleOf(const KorvaColors &set, const char *name)
    {
        const QMetaObject &mo = KorvaColors::staticMetaObject;
        // KorvaColors is a plain value type and not a QObject, so its property is read with
        // readOnGadget. The name must be an existing property.
        return mo.property(mo.indexOfProperty(name)).readOnGadget(&set).value<QColor>();
    }

private slots:
    // Keycaps lose the variation selector the colour font cannot join; every other sequence is kept.
    void emojiGlyphs_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("drawn");
        // U+FE0F is dropped when U+20E3, the enclosing keycap, follows it directly: 1, FE0F, 20E3
        // becomes 1, 20E3.
        QTest::newRow("qualified keycap") << u"1\uFE0F\u20E3"_s << u"1\u20E3"_s;
        QTest::newRow("two keycaps in text") << u"#\uFE0F\u20E3 and *\uFE0F\u20E3"_s << u"#\u20E3 and *\u20E3"_s;
        QTest::newRow("unqualified keycap") << u"7\u20E3"_s << u"7\u20E3"_s;
        QTest::newRow("heart keeps its selector") << u"\u2764\uFE0F"_s << u"\u2764\uFE0F"_s;
        // The selector is the last character here, so looking at what follows it must cope with
        // the end of the string.
        QTest::newRow("trailing selector") << u"\u263A\uFE0F"_s << u"\u263A\uFE0F"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void emojiGlyphs()
    {
        QFETCH(QString, emoji);
        QFETCH(QString, drawn);
        QCOMPARE(AppTypography::emojiGlyphs(emoji), drawn);
    }

    void colourSets_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<quint32>("dark");
        QTest::addColumn<quint32>("light");
        // Values are written as AARRGGBB. accentSoft in the dark set, 1F00E06A, is the accent
        // 00E06A with alpha 1F, which is 31 of 255 or about 12 percent.
        const struct { const char *role; quint32 dark; quint32 light; } table[] = {
            {"bg", 0xFF000000, 0xFFF5F5F7}, {"surface", 0xFF070A08, 0xFFFFFFFF},
            {"surfaceRaised", 0xFF0D120F, 0xFFF0F0F5}, {"surfaceHigh", 0xFF161D18, 0xFFE6E7EF},
            {"border", 0xFF1D261F, 0xFFE0E0EA}, {"text", 0xFFE4F0E8, 0xFF0E0F12},
            {"textSecondary", 0xFF8FA695, 0xFF6B7280}, {"textMuted", 0xFF5B6B60, 0xFF9CA3AF},
            {"accent", 0xFF00E06A, 0xFF00A34D}, {"accentBright", 0xFF4DF79B, 0xFF00C25C},
            {"accentSoft", 0x1F00E06A, 0x1F00A34D}, {"onAccent", 0xFF04140A, 0xFFFFFFFF},
            {"danger", 0xFFEF4444, 0xFFDC2626}, {"onDanger", 0xFFFFFFFF, 0xFFFFFFFF},
            {"warning", 0xFFF59E0B, 0xFFB45309}, {"info", 0xFF3B82F6, 0xFF2563EB},
            {"success", 0xFF23D160, 0xFF15803D}, {"statusOnline", 0xFF23D160, 0xFF15803D},
            {"statusIdle", 0xFFF59E0B, 0xFFB45309}, {"statusDnd", 0xFFEF4444, 0xFFDC2626},
            {"statusOffline", 0xFF4B5563, 0xFF9CA3AF}, {"hover", 0x0AFFFFFF, 0x0A000000},
            {"selected", 0x12FFFFFF, 0x0F000000}, {"focusRing", 0x9900E06A, 0x9900A34D},
            {"scrim", 0x99000000, 0x66000000},
        };
        for (const auto &row : table)
            QTest::newRow(row.role) << QByteArray(row.role) << row.dark << row.light;
    }
    void colourSets()
    {
        QFETCH(QByteArray, role);
        QFETCH(quint32, dark);
        QFETCH(quint32, light);
        // rgba() keeps the alpha, which rgb() would replace with FF, so a wrong transparency is
        // noticed too.
        QCOMPARE(roleOf(KorvaColors::dark(), role.constData()).rgba(), dark);
        QCOMPARE(roleOf(KorvaColors::light(), role.constData()).rgba(), light);
    }

    // Equals the number of rows in colourSets_data. A new colour property fails here until it gets
    // a row there and the number is raised.
    void everyRoleIsInTheTable()
    {
        QCOMPARE(KorvaColors::staticMetaObject.propertyCount(), 25);
    }

    void defaultSetIsDark()
    {
        QCOMPARE(KorvaColors(), KorvaColors::dark());
    }

    void interpolationIsLinearPerChannel()
    {
        // Half of F5 (245) is 122.5 and gives 7B (123); half of F7 (247) is 123.5 and gives 7C
        // (124). The blend therefore has to round, as cutting off would give 7A and 7B.
        const KorvaColors mid = KorvaColors::lerp(KorvaColors::dark(), KorvaColors::light(), 0.5);
        // bg: 00,00,00 -> F5,F5,F7
        QCOMPARE(mid.bg, QColor(0x7B, 0x7B, 0x7C));
        // hover: white at 0x0A -> black at 0x0A: colour halfway, alpha unchanged
        QCOMPARE(mid.hover.alpha(), 0x0A);
        // Both ends have to be exact, since a finished switch is compared with the target set for
        // equality.
        QCOMPARE(KorvaColors::lerp(KorvaColors::dark(), KorvaColors::light(), 0), KorvaColors::dark());
        QCOMPARE(KorvaColors::lerp(KorvaColors::dark(), KorvaColors::light(), 1), KorvaColors::light());
    }

    void modeResolution_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("system");
        QTest::addColumn<bool>("dark");
        const int none = int(SystemAppearance::Scheme::NoPreference);
        const int d = int(SystemAppearance::Scheme::Dark);
        const int l = int(SystemAppearance::Scheme::Light);
        // The fixed modes are paired with the opposite system scheme, which shows that the system
        // has no say in them.
        QTest::newRow("dark") << u"dark"_s << l << true;
        QTest::newRow("light") << u"light"_s << d << false;
        QTest::newRow("system dark") << u"system"_s << d << true;
        QTest::newRow("system light") << u"system"_s << l << false;
        // Without a system preference the answer is dark, in line with the default colour set.
        QTest::newRow("system without preference") << u"system"_s << none << true;
    }
    void modeResolution()
    {
        QFETCH(QString, mode);
        QFETCH(int, system);
        QFETCH(bool, dark);
        QCOMPARE(AppTheme::resolvesToDark(mode, system), dark);
    }

    void switchAnimatesOver200ms()
    {
        ContainerFixture f;
        f.container->prefs().load();
        AppTheme &theme = f.container->theme();
        QVERIFY(theme.isDark());
        QSignalSpy steps(&theme, &AppTheme::colorsChanged);
        QElapsedTimer clock;
        clock.start();
        f.container->themeMode()->setThemeMode(u"light"_s);
        // isDark() gives the new mode at once, while the colours are still on their way.
        QVERIFY(!theme.isDark());
        QCOMPARE_NE(theme.colors(), KorvaColors::light()); // not there at once
        QTRY_COMPARE_WITH_TIMEOUT(theme.colors(), KorvaColors::light(), 2000);
        // The 20 ms are slack for timers that fire slightly early.
        QVERIFY(clock.elapsed() >= AppTheme::kThemeChangeMs - 20);
        // More than one signal means steps in between were published, not a single jump after the
        // delay.
        QVERIFY(steps.count() > 1);
    }

    void reducedMotionStopsAnimation()
    {
        ContainerFixture f;
        // Has to be in the store before load() runs, so that the preference is already on when the
        // mode changes.
        f.store.setValue(u"a11y.reduced_motion"_s, true);
        f.container->prefs().load();
        Motion &motion = f.container->motion();
        QCOMPARE(motion.duration(), 0);
        AppTheme &theme = f.container->theme();
        f.container->themeMode()->setThemeMode(u"light"_s);
        // Compared without waiting: with reduced motion the switch is complete when setThemeMode
        // returns.
        QCOMPARE(theme.colors(), KorvaColors::light());

        QSignalSpy spy(&motion, &Motion::durationChanged);
        f.container->prefs().set(GeneralPrefs::reducedMotion, false);
        // Turning the preference off takes effect at once and is announced a single time, with the
        // duration going from 0 to 90.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(motion.duration(), 90);
        QCOMPARE(motion.easing(), QEasingCurve::OutCubic);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"

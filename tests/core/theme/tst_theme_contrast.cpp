// Contrast ratios (WCAG 2.x relative luminance) of the colour sets: with "Increase contrast" every
// role drawn as text reaches 4.5:1 on every surface, and the default sets stay as they were.
#include "core/settings/prefs_controller.h"
#include "core/theme/app_theme.h"
#include "core/theme/korva_colors.h"
#include "features/settings/domain/settings_model.h"
#include "support/test_support.h"

#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Role {
    const char *name;
    QColor KorvaColors::*member;
};

// Roles that are drawn as text (muted text: timestamps, "(edited)", placeholders, headings,
// offline members; links and states in the accent and status colours).
const Role kTextRoles[] = {{"text", &KorvaColors::text},       {"textSecondary", &KorvaColors::textSecondary},
                           {"textMuted", &KorvaColors::textMuted}, {"accent", &KorvaColors::accent},
                           {"danger", &KorvaColors::danger},   {"warning", &KorvaColors::warning},
                           {"info", &KorvaColors::info},       {"success", &KorvaColors::success}};
const Role kSurfaces[] = {{"bg", &KorvaColors::bg},
                          {"surface", &KorvaColors::surface},
                          {"surfaceRaised", &KorvaColors::surfaceRaised},
                          {"surfaceHigh", &KorvaColors::surfaceHigh}};

} // namespace

class TestThemeContrast : public QObject {
    Q_OBJECT

private slots:
    void ratio()
    {
        // The reference points of the formula: black on white is 21:1, a colour on itself 1:1.
        QCOMPARE(qRound(contrast(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(contrast(QColor(0x777777), QColor(0x777777)), 1.0);
        QCOMPARE(qRound(contrast(QColor(0x767676), Qt::white) * 100), 454);
    }

    void textRolesReachAA_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("surface");
        for (const bool dark : {true, false})
            for (const auto &role : kTextRoles)
                for (const auto &surface : kSurfaces)
                    QTest::addRow("%s %s on %s", dark ? "dark" : "light", role.name, surface.name)
                        << dark << QString::fromLatin1(role.name) << QString::fromLatin1(surface.name);
    }

    void textRolesReachAA()
    {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(QString, surface);
        const KorvaColors &set = KorvaColors::forScheme(dark, true);
        QColor fg, bg;
        for (const auto &r : kTextRoles)
            if (role == QLatin1String(r.name))
                fg = set.*(r.member);
        for (const auto &s : kSurfaces)
            if (surface == QLatin1String(s.name))
                bg = set.*(s.member);
        const double ratio = contrast(fg, bg);
        QVERIFY2(ratio >= 4.5, qPrintable(u"%1 on %2: %3:1"_s.arg(role, surface).arg(ratio, 0, 'f', 2)));
    }

    void labelsOnFills()
    {
        for (const bool dark : {true, false}) {
            const KorvaColors &set = KorvaColors::forScheme(dark, true);
            QVERIFY2(contrast(set.onAccent, set.accent) >= 4.5, dark ? "dark onAccent" : "light onAccent");
            QVERIFY2(contrast(set.onDanger, set.danger) >= 4.5, dark ? "dark onDanger" : "light onDanger");
        }
    }

    // Measured on the default sets, which stay as they are: muted text is below AA there.
    void defaultsUnchanged()
    {
        QCOMPARE(&KorvaColors::forScheme(true, false), &KorvaColors::dark());
        QCOMPARE(&KorvaColors::forScheme(false, false), &KorvaColors::light());
        QCOMPARE(KorvaColors::light().textMuted, QColor(0xFF9CA3AF));
        QVERIFY(contrast(KorvaColors::light().textMuted, KorvaColors::light().surface) < 3.0);
        QVERIFY(contrast(KorvaColors::dark().textMuted, KorvaColors::dark().surfaceHigh) < 4.5);
    }

    void themeFollowsThePreference()
    {
        ContainerFixture fx;
        fx.container->prefs().set(GeneralPrefs::reducedMotion, true); // no animation in between
        AppTheme &theme = fx.container->theme();
        QCOMPARE(theme.colors(), KorvaColors::dark());
        fx.container->prefs().set(GeneralPrefs::increaseContrast, true);
        QVERIFY(theme.increasedContrast());
        QCOMPARE(theme.colors(), KorvaColors::darkContrast());
        fx.container->prefs().reset(GeneralPrefs::increaseContrast);
        QCOMPARE(theme.colors(), KorvaColors::dark());
    }
};

QTEST_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"

/*
 * Checks the plain C++ rules behind the select, slider, number stepper and avatar controls without
 * loading any QML. Qt Test runs a slot once per row of the table filled by the slot of the same
 * name plus _data, and QFETCH reads the cells by column name, so names and types must agree in
 * both. Slots without a table hold cases that need a JS engine, a capturing lambda, the limits of
 * int or the light palette. No state is kept between slots, so their order does not matter.
 */
#include "core/theme/korva_colors.h"
#include "shared/widgets/controls/desktop_select.h"
#include "shared/widgets/controls/desktop_slider.h"
#include "shared/widgets/controls/number_stepper.h"
#include "shared/widgets/user_avatar.h"

#include <QJSEngine>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestControlRules : public QObject {
    Q_OBJECT

    static QVariantList options(std::initializer_list<std::pair<QVariant, QString>> rows)
    {
        // Rows keep their order, so a row's position here is the index that selectFace is expected
        // to report.
        QVariantList list;
        for (const auto &[value, label] : rows)
            list.append(QVariantMap{{u"value"_s, value}, {u"label"_s, label}});
        return list;
    }

private slots:
    void sliderLabel_data()
    {
        // Cells are streamed in column order and must have the column's exact type, which is why
        // whole numbers are written as 200.0.
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("label");
        // The percentage is of 1, not of the way through the range: 0.754 in 0.5..1.0 reads 75%,
        // although it lies about 51% of the way along.
        QTest::newRow("unit range reads as percent") << 0.754 << 0.5 << 1.0 << u"75%"_s;
        // 0.125 is exact in binary, so 12.5 is a true half; rounding half to even would give 12%.
        QTest::newRow("percent rounds half away from zero") << 0.125 << 0.0 << 1.0 << u"13%"_s;
        QTest::newRow("wider range reads whole") << 437.6 << 200.0 << 800.0 << u"438"_s;
        QTest::newRow("below the range shows the minimum") << 12.0 << 200.0 << 800.0 << u"200"_s;
        QTest::newRow("above a unit range shows 100%") << 3.0 << 0.0 << 1.0 << u"100%"_s;
        QTest::newRow("range reaching past 1 is not a percentage") << 0.754 << 0.0 << 2.0 << u"1"_s;
        // -0.4 rounds to zero from below, and the text must not keep a minus sign.
        QTest::newRow("negative range is not a percentage") << -0.4 << -1.0 << 1.0 << u"0"_s;
        // With the bounds taken as given, max(10, min(0, 5)) would be 10; expecting 5 means they
        // have to be treated as 0..10.
        QTest::newRow("upside-down range still clamps") << 5.0 << 10.0 << 0.0 << u"5"_s;
    }
    void sliderLabel()
    {
        QFETCH(double, value);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QString, label);
        QCOMPARE(sliderValueLabel(value, minimum, maximum), label);
    }

    void sliderLabelFunctionWinsAndSeesTheShownValue()
    {
        // Starts outside 0.5..1.0, so the check on it fails if the label function is not called.
        double seen = -1;
        const QString label = sliderValueLabel(1.7, 0.5, 1.0, [&seen](double shown) {
            seen = shown;
            return u"loud"_s;
        });
        QCOMPARE(label, u"loud"_s);
        QCOMPARE(seen, 1.0);

        // The same through the QML entry point, with a JS function and without one.
        QJSEngine engine;
        DesktopSliderRules rules;
        // The JS function also receives the clamped value: -3 in -2..2 arrives as -2 and
        // toFixed(1) makes it "-2.0".
        const QJSValue fn = engine.evaluate(u"(function(v) { return v.toFixed(1) + ' dB' })"_s);
        QCOMPARE(rules.label(-3, -2, 2, fn), u"-2.0 dB"_s);
        // A default QJSValue is undefined; it and the explicit null below must both fall back to
        // the built-in label.
        QCOMPARE(rules.label(437.6, 200, 800, QJSValue()), u"438"_s);
        QCOMPARE(rules.label(437.6, 200, 800, QJSValue(QJSValue::NullValue)), u"438"_s);
    }

    void sliderShownValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("shown");
        QTest::newRow("inside") << 0.7 << 0.7;
        QTest::newRow("below") << 0.1 << 0.5;
        QTest::newRow("above") << 4.0 << 1.0;
    }
    void sliderShownValue()
    {
        QFETCH(double, value);
        QFETCH(double, shown);
        // The leading :: is required, because inside the class the bare name finds this slot,
        // which takes no arguments.
        QCOMPARE(::sliderShownValue(value, 0.5, 1.0), shown);
    }

    void stepper_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("canDecrease");
        QTest::addColumn<bool>("canIncrease");
        QTest::addColumn<int>("decreased");
        QTest::addColumn<int>("increased");
        // Bounds 1..60 throughout.
        QTest::newRow("at the maximum") << 60 << 1 << true << false << 59 << 60;
        QTest::newRow("at the minimum") << 1 << 1 << false << true << 1 << 2;
        QTest::newRow("in the middle") << 30 << 1 << true << true << 29 << 31;
        // A button stays usable while there is any room left, even less than a step: 58 + 5 = 63
        // is cut to 60.
        QTest::newRow("step overshoots the top") << 58 << 5 << true << true << 53 << 60;
        QTest::newRow("step overshoots the bottom") << 3 << 5 << true << true << 1 << 8;
        // A value outside the bounds lands on the nearest one whichever way it is stepped: 74 and
        // 76 both become 60.
        QTest::newRow("outside the range above") << 75 << 1 << true << false << 60 << 60;
        QTest::newRow("outside the range below") << -4 << 1 << false << true << 1 << 1;
    }
    void stepper()
    {
        QFETCH(int, value);
        QFETCH(int, step);
        QFETCH(bool, canDecrease);
        QFETCH(bool, canIncrease);
        QFETCH(int, decreased);
        QFETCH(int, increased);
        QCOMPARE(stepperCanDecrease(value, 1), canDecrease);
        QCOMPARE(stepperCanIncrease(value, 60), canIncrease);
        // The table holds a positive step, so stepping down passes it negated.
        QCOMPARE(stepperStepped(value, -step, 1, 60), decreased);
        QCOMPARE(stepperStepped(value, step, 1, 60), increased);
    }

    void stepperDoesNotWrapAroundAtTheEndsOfInt()
    {
        constexpr int top = std::numeric_limits<int>::max();
        // top - 1 + 10 does not fit in an int and signed overflow is undefined, so the rule may
        // not simply add and then clamp in int.
        QCOMPARE(stepperStepped(top - 1, 10, 0, top), top);
        QCOMPARE(stepperStepped(std::numeric_limits<int>::min() + 1, -10, std::numeric_limits<int>::min(), 0),
                 std::numeric_limits<int>::min());
    }

    void selectFace_data()
    {
        QTest::addColumn<QVariantList>("options");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("enabled");
        const QVariantList sizes = options({{u"s"_s, u"Small"_s}, {u"m"_s, u"Medium"_s}, {u"l"_s, u"Large"_s}});
        const QVariantList widths = options({{200, u"200 px"_s}, {400, u"400 px"_s}});
        QTest::newRow("chosen option") << sizes << QVariant(u"m"_s) << 1 << u"Medium"_s << false << true;
        // Without a match the placeholder is shown muted, but the control stays enabled so that a
        // choice can still be made; only an empty list disables it.
        QTest::newRow("value matches no option") << sizes << QVariant(u"xl"_s) << -1 << u"Pick one"_s << true << true;
        QTest::newRow("no value") << sizes << QVariant() << -1 << u"Pick one"_s << true << true;
        QTest::newRow("no options") << QVariantList() << QVariant(u"m"_s) << -1 << u"Pick one"_s << true << false;
        // The option holds the int 400 and the value is the double 400.0; they must match, while
        // the string "400" in the next row must not.
        QTest::newRow("number of another width") << widths << QVariant(400.0) << 1 << u"400 px"_s << false << true;
        QTest::newRow("text is not a number") << widths << QVariant(u"400"_s) << -1 << u"Pick one"_s << true << true;
    }
    void selectFace()
    {
        QFETCH(QVariantList, options);
        QFETCH(QVariant, value);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(bool, muted);
        QFETCH(bool, enabled);
        const SelectFace face = ::selectFace(options, value, u"Pick one"_s);
        QCOMPARE(face.index, index);
        QCOMPARE(face.text, text);
        QCOMPARE(face.muted, muted);
        QCOMPARE(face.enabled, enabled);
    }

    void avatarDot_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<double>("dot");
        QTest::addColumn<QColor>("colour");
        const KorvaColors &dark = KorvaColors::dark();
        // The dot is 0.35 of the avatar's size: 32 gives 11.2 and 24 gives 8.4.
        QTest::newRow("32 idle") << 32.0 << QVariant(u"idle"_s) << 11.2 << dark.statusIdle;
        QTest::newRow("40 online") << 40.0 << QVariant(u"online"_s) << 14.0 << dark.statusOnline;
        QTest::newRow("20 dnd") << 20.0 << QVariant(u"dnd"_s) << 7.0 << dark.statusDnd;
        QTest::newRow("24 offline") << 24.0 << QVariant(u"offline"_s) << 8.4 << dark.statusOffline;
        QTest::newRow("backend index 2 is idle") << 32.0 << QVariant(2) << 11.2 << dark.statusIdle;
        QTest::newRow("index from JS as double") << 32.0 << QVariant(3.0) << 11.2 << dark.statusDnd;
        // An invalid QColor stands for "no dot". The size does not depend on the status, so it is
        // still 11.2 here.
        QTest::newRow("no status, no dot") << 32.0 << QVariant() << 11.2 << QColor();
        QTest::newRow("unknown name, no dot") << 32.0 << QVariant(u"away"_s) << 11.2 << QColor();
        QTest::newRow("unknown index, no dot") << 32.0 << QVariant(7) << 11.2 << QColor();
    }
    void avatarDot()
    {
        QFETCH(double, size);
        QFETCH(QVariant, status);
        QFETCH(double, dot);
        QFETCH(QColor, colour);
        QVERIFY(qFuzzyCompare(avatarDotSize(size), dot));
        QCOMPARE(presenceDotColor(presenceOf(status), KorvaColors::dark()), colour);
    }

    void idleDotFollowsTheLightTheme()
    {
        // rgba() packs the colour as AARRGGBB, so the leading FF also checks that the dot is
        // opaque.
        QCOMPARE(presenceDotColor(UserStatus::idle, KorvaColors::light()).rgba(), 0xFFB45309u);
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included after the class.
QTEST_MAIN(TestControlRules)
#include "tst_control_rules.moc"

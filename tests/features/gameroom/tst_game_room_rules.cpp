// How the game room words its numbers and picks their colours.
#include "features/gameroom/domain/game_room_rules.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace GameRoomRules;

namespace {

std::optional<double> optionalNumber(const QVariant &value)
{
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

} // namespace

// QtTest runs each private slot by name. A slot ending in _data fills a table first, and its
// partner then runs once per row, so renaming one of a pair without the other breaks the link.
class TestGameRoomRules : public QObject {
    Q_OBJECT

private slots:
    void formatsNumbers_data()
    {
        // QVariant serves as the column type because its invalid state can stand for a missing
        // number. The cells streamed into a row must match the columns in type and order, hence
        // the explicit QVariant(...) and QString() wrappers in the rows.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << QVariant() << 0 << QString() << u"—"_s;
        // The suffix belongs to a number: with no value the result is the bare dash, not a dash
        // followed by "%".
        QTest::newRow("unknown keeps no suffix") << QVariant() << 0 << u"%"_s << u"—"_s;
        QTest::newRow("K/D rounds to two places") << QVariant(0.456) << 2 << QString() << u"0.46"_s;
        QTest::newRow("K/D pads to two places") << QVariant(1.0) << 2 << QString() << u"1.00"_s;
        // Together with the next row this pins rounding to the nearest whole number: 47.6 gives 48
        // and 47.4 gives 47. Truncation would pass the second row but fail this one.
        QTest::newRow("percentage rounds") << QVariant(47.6) << 0 << u"%"_s << u"48%"_s;
        QTest::newRow("percentage rounds down") << QVariant(47.4) << 0 << u"%"_s << u"47%"_s;
        // Zero is a known value and must print as "0%", unlike the missing value in the first
        // rows.
        QTest::newRow("zero percent is a number") << QVariant(0.0) << 0 << u"%"_s << u"0%"_s;
        QTest::newRow("count") << QVariant(1204.0) << 0 << QString() << u"1204"_s;
        QTest::newRow("negative") << QVariant(-1.234) << 1 << QString() << u"-1.2"_s;
        // Fails if the formatting ever becomes locale-aware and prints something like "18,543".
        QTest::newRow("no grouping of thousands") << QVariant(18543.0) << 0 << QString() << u"18543"_s;
    }
    void formatsNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(int, decimals);
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        QCOMPARE(fmt(optionalNumber(value), decimals, suffix), text);
    }

    void formatsWithDefaults()
    {
        // Leaving out the other arguments pins their defaults: 3.7 becoming "4" means no decimals
        // and no suffix.
        QCOMPARE(fmt(3.7), u"4"_s);
        // An optional of int must be accepted too, without the caller converting it to double, and
        // its empty form gives the same dash.
        QCOMPARE(fmt(std::optional<int>(12)), u"12"_s);
        QCOMPARE(fmt(std::optional<int>()), u"—"_s);
    }

    void prettifiesMapNames_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("pretty");
        QTest::newRow("unknown") << QVariant() << u"?"_s;
        QTest::newRow("defusal map") << QVariant(u"de_mirage"_s) << u"Mirage"_s;
        QTest::newRow("digits kept") << QVariant(u"de_dust2"_s) << u"Dust2"_s;
        // Just the "de_" prefix is cut off. Another prefix stays in the name, and the first letter
        // is still raised, so "cs_office" becomes "Cs_office".
        QTest::newRow("other prefix kept") << QVariant(u"cs_office"_s) << u"Cs_office"_s;
        QTest::newRow("no prefix") << QVariant(u"anubis"_s) << u"Anubis"_s;
        // The prefix counts at the start of the name alone; a search and replace over the whole
        // string would damage this one.
        QTest::newRow("prefix only in the middle") << QVariant(u"old_de_train"_s) << u"Old_de_train"_s;
        // Cutting the prefix here would leave an empty label, so the name comes back whole and
        // without a capital.
        QTest::newRow("nothing after the prefix") << QVariant(u"de_"_s) << u"de_"_s;
        // QVariant(QString()) is valid even though its string is empty, so the rule receives an
        // existing but empty name. That gives an empty text, while a missing name gives "?".
        QTest::newRow("empty") << QVariant(QString()) << QString();
    }
    void prettifiesMapNames()
    {
        QFETCH(QVariant, name);
        QFETCH(QString, pretty);
        const std::optional<QString> input = name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt;
        QCOMPARE(prettyMapName(input), pretty);
    }

    void coloursWinRates_data()
    {
        QTest::addColumn<QVariant>("percent");
        QTest::addColumn<QString>("role");
        QTest::newRow("unknown") << QVariant() << u"textMuted"_s;
        QTest::newRow("all won") << QVariant(100.0) << u"success"_s;
        // Both limits belong to the better band: 50 is already "success" and 45 is already "text".
        // The rows at 49.99 and 44.99 catch a comparison changed from >= to >.
        QTest::newRow("exactly half") << QVariant(50.0) << u"success"_s;
        QTest::newRow("just under half") << QVariant(49.99) << u"text"_s;
        QTest::newRow("exactly 45") << QVariant(45.0) << u"text"_s;
        QTest::newRow("just under 45") << QVariant(44.99) << u"danger"_s;
        QTest::newRow("none won") << QVariant(0.0) << u"danger"_s;
    }
    void coloursWinRates()
    {
        QFETCH(QVariant, percent);
        QFETCH(QString, role);
        // The rule answers with the name of a colour role, not a colour, so the expected values
        // are plain strings.
        QCOMPARE(winrateColor(optionalNumber(percent)), role);
    }

    void coloursResults_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("role");
        QTest::newRow("win") << QVariant(u"win"_s) << u"success"_s;
        QTest::newRow("loss") << QVariant(u"loss"_s) << u"danger"_s;
        QTest::newRow("tie") << QVariant(u"tie"_s) << u"textMuted"_s;
        // The match is case-sensitive: "Win" is not "win" and falls to the same muted role as a
        // tie or a missing result.
        QTest::newRow("other spelling") << QVariant(u"Win"_s) << u"textMuted"_s;
        QTest::newRow("unknown") << QVariant() << u"textMuted"_s;
    }
    void coloursResults()
    {
        QFETCH(QVariant, result);
        QFETCH(QString, role);
        const std::optional<QString> input = result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt;
        QCOMPARE(resultColor(input), role);
    }

    void showsLeetifyRatings_data()
    {
        QTest::addColumn<QVariant>("rating");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("role");
        QTest::newRow("unknown") << QVariant() << u"—"_s << u"textMuted"_s;
        // Zero takes the plus sign and the success colour, so the border lies between 0 and the
        // next row's -0.01.
        QTest::newRow("zero counts as positive") << QVariant(0.0) << u"+0.00"_s << u"success"_s;
        QTest::newRow("positive") << QVariant(1.234) << u"+1.23"_s << u"success"_s;
        QTest::newRow("just below zero") << QVariant(-0.01) << u"-0.01"_s << u"danger"_s;
        QTest::newRow("negative") << QVariant(-2.5) << u"-2.50"_s << u"danger"_s;
    }
    void showsLeetifyRatings()
    {
        QFETCH(QVariant, rating);
        QFETCH(QString, text);
        QFETCH(QString, role);
        // Text and colour come from two separate functions. Checking both against one row keeps
        // the sign and the colour from disagreeing about the same rating.
        QCOMPARE(leetifyRatingText(optionalNumber(rating)), text);
        QCOMPARE(leetifyRatingColor(optionalNumber(rating)), role);
    }

    void coloursFaceitLevels_data()
    {
        QTest::addColumn<QVariant>("level");
        QTest::addColumn<QColor>("colour"); // invalid: no level colour
        // Each band's colour is named once here and shared by the rows below, so a changed colour
        // needs one edit in this table.
        const QColor grey(0x8B, 0x9A, 0xA7), green(0x1C, 0xB3, 0x00), yellow(0xE0, 0xB0, 0x00),
            orange(0xFF, 0x63, 0x09), red(0xFE, 0x1F, 0x00);
        // A default QColor is invalid and marks the case where the rule must return no colour at
        // all.
        QTest::newRow("no level") << QVariant() << QColor();
        // Level 0 is a known level and gets grey, the same as level 1; it must not be treated like
        // the missing level above.
        QTest::newRow("0") << QVariant(0) << grey;
        QTest::newRow("1") << QVariant(1) << grey;
        QTest::newRow("2") << QVariant(2) << green;
        QTest::newRow("3") << QVariant(3) << green;
        QTest::newRow("4") << QVariant(4) << yellow;
        // Levels 4 and 7 are the two ends of the yellow band, so a limit moved by one in either
        // direction shows up in these rows or their neighbours.
        QTest::newRow("7") << QVariant(7) << yellow;
        QTest::newRow("8") << QVariant(8) << orange;
        QTest::newRow("9") << QVariant(9) << orange;
        QTest::newRow("10") << QVariant(10) << red;
        // The top band has no upper end: a level past 10 keeps the colour of 10 instead of losing
        // its colour.
        QTest::newRow("beyond 10") << QVariant(11) << red;
    }
    void coloursFaceitLevels()
    {
        QFETCH(QVariant, level);
        QFETCH(QColor, colour);
        const std::optional<int> input = level.isValid() ? std::optional<int>(level.toInt()) : std::nullopt;
        const std::optional<QColor> picked = faceitLevelColor(input);
        // Presence is compared first. A failed QCOMPARE leaves the slot, so the colour is read
        // below only when both sides agree that there is one.
        QCOMPARE(picked.has_value(), colour.isValid());
        if (picked) {
            QCOMPARE(*picked, colour);
            QCOMPARE(picked->alpha(), 255);
        }
    }

    void coloursPremierRatings_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<QColor>("colour");
        const QColor grey(0x8B, 0x9A, 0xA7), lightBlue(0x5B, 0x9B, 0xD5), blue(0x4B, 0x69, 0xD6),
            purple(0x9B, 0x59, 0xD0), pink(0xC9, 0x3C, 0xC9), red(0xD6, 0x45, 0x41), gold(0xC9, 0xA2, 0x27);
        // Bands are 5000 wide and include their lower limit: 4999 is still grey and 5000 is light
        // blue. From 30000 on the last band is open, which the 41000 row covers.
        QTest::newRow("0") << 0 << grey;
        QTest::newRow("850") << 850 << grey;
        QTest::newRow("4999") << 4999 << grey;
        QTest::newRow("5000") << 5000 << lightBlue;
        QTest::newRow("9999") << 9999 << lightBlue;
        QTest::newRow("10000") << 10000 << blue;
        QTest::newRow("14999") << 14999 << blue;
        QTest::newRow("15000") << 15000 << purple;
        QTest::newRow("18543") << 18543 << purple;
        QTest::newRow("19999") << 19999 << purple;
        QTest::newRow("20000") << 20000 << pink;
        QTest::newRow("24999") << 24999 << pink;
        QTest::newRow("25000") << 25000 << red;
        QTest::newRow("29999") << 29999 << red;
        QTest::newRow("30000") << 30000 << gold;
        QTest::newRow("41000") << 41000 << gold;
    }
    void coloursPremierRatings()
    {
        QFETCH(int, rating);
        QFETCH(QColor, colour);
        // This rule takes a plain int, so it has no "unknown" case, and a rating of 0 lands in the
        // lowest band.
        QCOMPARE(premierColor(rating), colour);
        QCOMPARE(premierColor(rating).alpha(), 255);
    }
};

// Generates main(), which creates an application object and runs the slots. The .moc include below
// it is needed because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestGameRoomRules)
#include "tst_game_room_rules.moc"

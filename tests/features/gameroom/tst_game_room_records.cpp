// Reading the game room's records from the backend's JSON, whose numbers, flags and dates arrive in
// whatever type the outside services used.
#include "features/gameroom/domain/game_room_models.h"
#include "features/gameroom/domain/json_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace GameRoomJson;

namespace {

// JSON written with single quotes, to keep the test readable without raw strings (which moc
// misreads).
QJsonObject parse(const char *text)
{
    // Each single quote becomes a double quote before parsing, so a fixture's text cannot hold an
    // apostrophe. Text that already uses escaped double quotes passes through unchanged. A syntax
    // error leaves the document null.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text).replace('\'', '"'), &error);
    // qFatal ends the whole run instead of failing one row. Without it, a mistyped fixture would
    // come back as an empty object, and the tests that expect defaults from unusable input would
    // pass on it.
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture is not JSON: %s", qPrintable(error.errorString()));
    // A root that is not an object, such as a list, gives an empty object here without an error,
    // so fixtures need braces around them.
    return document.object();
}

// Wraps a bare value in an object so that parse() can read it, then takes it out again: 42 becomes
// {"v":42} and comes back as the number 42. This lets the rows of the json_helpers tests hold
// scalars, lists or null alone. The joined bytes are a temporary that lives until the end of the
// full expression, long enough for parse() to copy them.
QJsonValue parseValue(const char *text)
{
    return parse((QByteArray("{\"v\":") + text + "}").constData()).value(u"v"_s);
}

// An absent optional is an invalid QVariant, so one column can hold "none" next to real values.
template <typename T>
QVariant variantOf(const std::optional<T> &value)
{
    // A present value keeps its own type T inside the QVariant. A stored 0 or false is still a
    // valid QVariant and so stays distinct from "none".
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Reduces a roster to its ids in list order, so one comparison checks the order, the number of
// players and which entries were skipped, and a failure prints short names instead of whole
// records.
QStringList idsOf(const QList<GameRoomPlayer> &players)
{
    QStringList ids;
    for (const GameRoomPlayer &player : players)
        ids << player.userId;
    return ids;
}

} // namespace

// Qt Test finds the private slots through the meta-object. It calls the slot with the _data suffix
// first to build a table, then runs the slot of the same name once per row; a slot without such a
// partner runs once. The class has no fields, so the rows and tests share no state and can be run
// singly or in another order. A new test has to be declared under private slots or it is not run.
class TestGameRoomRecords : public QObject {
    Q_OBJECT

private slots:
    // Rows for asInt: an invalid QVariant in the second column means the reader must return an
    // empty optional. The column names and types have to match the QFETCH lines in the partner
    // slot, since a mismatch is only noticed when the test runs.
    void readsIntegers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer") << QByteArray("42") << QVariant(42);
        QTest::newRow("negative integer") << QByteArray("-7") << QVariant(-7);
        QTest::newRow("fraction truncates") << QByteArray("3.9") << QVariant(3);
        // Tells truncation from rounding down: floor would give -4 here, and rounding to the
        // nearest would give -4 too.
        QTest::newRow("negative fraction truncates toward zero") << QByteArray("-3.9") << QVariant(-3);
        QTest::newRow("integer text") << QByteArray("\"15000\"") << QVariant(15000);
        // Blanks at both ends are ignored and the text is read as a decimal before the fraction is
        // cut: "  12.7 " gives 12.7 and then 12.
        QTest::newRow("decimal text with blanks") << QByteArray("\"  12.7 \"") << QVariant(12);
        // The text has to go through a floating-point reading, because a plain integer parse would
        // refuse "1e3".
        QTest::newRow("exponent text") << QByteArray("\"1e3\"") << QVariant(1000);
        QTest::newRow("letters") << QByteArray("\"abc\"") << QVariant();
        QTest::newRow("empty text") << QByteArray("\"\"") << QVariant();
        // Qt's text-to-double conversion accepts "nan" and "inf" as valid, so its success flag
        // alone is not enough. Neither has an integer value, and converting them to int is
        // undefined in C++, so both must give none.
        QTest::newRow("not a number text") << QByteArray("\"nan\"") << QVariant();
        QTest::newRow("infinite text") << QByteArray("\"inf\"") << QVariant();
        // 1e20 is far above the int maximum of 2147483647. The expected result is none, not a
        // clamped or wrapped number.
        QTest::newRow("beyond int") << QByteArray("1e20") << QVariant();
        // A flag is not a number: true must not turn into 1, even though asBool accepts 1 as true.
        QTest::newRow("boolean") << QByteArray("true") << QVariant();
        QTest::newRow("null") << QByteArray("null") << QVariant();
        // Containers are not searched for a number, so [1] does not count as 1.
        QTest::newRow("list") << QByteArray("[1]") << QVariant();
        QTest::newRow("object") << QByteArray("{\"v\":1}") << QVariant();
    }
    void readsIntegers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        // Both sides are QVariants, so the same line covers a value and its absence; comparing the
        // optional's content directly would need a branch for the empty rows.
        QCOMPARE(variantOf(asInt(parseValue(json.constData()))), expected);
    }

    void readsDecimals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("number") << QByteArray("1.25") << QVariant(1.25);
        // JSON has one number type, so a whole number such as 7 must be readable as 7.0 wherever a
        // decimal is wanted.
        QTest::newRow("integer") << QByteArray("7") << QVariant(7.0);
        QTest::newRow("text with blanks") << QByteArray("\" 52.5 \"") << QVariant(52.5);
        QTest::newRow("negative text") << QByteArray("\"-0.75\"") << QVariant(-0.75);
        QTest::newRow("letters") << QByteArray("\"n/a\"") << QVariant();
        // As with integers, "inf" would pass Qt's own conversion, yet it is no figure that can be
        // shown or averaged.
        QTest::newRow("infinite text") << QByteArray("\"inf\"") << QVariant();
        QTest::newRow("boolean") << QByteArray("false") << QVariant();
        QTest::newRow("null") << QByteArray("null") << QVariant();
    }
    void readsDecimals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        QCOMPARE(variantOf(asDouble(parseValue(json.constData()))), expected);
    }

    void readsFlags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("true") << QByteArray("true") << QVariant(true);
        QTest::newRow("false") << QByteArray("false") << QVariant(false);
        // Of the numbers, the rows accept 1 and 0; the row with 2 below shows that other non-zero
        // numbers do not count as true.
        QTest::newRow("one") << QByteArray("1") << QVariant(true);
        QTest::newRow("zero") << QByteArray("0") << QVariant(false);
        QTest::newRow("text one") << QByteArray("\"1\"") << QVariant(true);
        QTest::newRow("text zero") << QByteArray("\"0\"") << QVariant(false);
        QTest::newRow("text true") << QByteArray("\"true\"") << QVariant(true);
        QTest::newRow("text false") << QByteArray("\"false\"") << QVariant(false);
        // Words outside the accepted texts give none, not false. The distinction matters to
        // callers with a default: the roster keeps leetify at true when its flag is unreadable,
        // which a plain false would overwrite.
        QTest::newRow("text yes") << QByteArray("\"yes\"") << QVariant();
        QTest::newRow("two") << QByteArray("2") << QVariant();
        QTest::newRow("null") << QByteArray("null") << QVariant();
    }
    void readsFlags()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        QCOMPARE(variantOf(asBool(parseValue(json.constData()))), expected);
    }

    // Expected dates are milliseconds since the epoch, which name an instant independently of the
    // time zone of the machine running the test.
    void readsDates_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("epochMs");
        QTest::newRow("ISO with zone") << QByteArray("\"2023-11-14T22:13:20Z\"") << QVariant(1700000000000LL);
        // 00:13:20.250 at two hours ahead of UTC is 22:13:20.250 UTC on the day before, the same
        // second as the row above plus 250 ms. Losing the offset would move the result by 7200000.
        QTest::newRow("ISO with offset and millis")
            << QByteArray("\"2023-11-15T00:13:20.250+02:00\"") << QVariant(1700000000250LL);
        // A number carries no unit, so its size decides. 1700000000 is small enough to be seconds
        // and is multiplied by 1000; 1700000000000 in the next row is already milliseconds and
        // stays as it is. Both rows name the same instant.
        QTest::newRow("seconds") << QByteArray("1700000000") << QVariant(1700000000000LL);
        QTest::newRow("milliseconds") << QByteArray("1700000000000") << QVariant(1700000000000LL);
        // The fraction is dropped before the scaling: 1700000000.9 gives 1700000000000, not
        // 1700000000900.
        QTest::newRow("fractional seconds truncate") << QByteArray("1700000000.9") << QVariant(1700000000000LL);
        // This row and the next pin the border between the units. 100000000000 is the last value
        // read as seconds, giving 100000000000000 ms; 100000000001 is taken as milliseconds
        // unchanged. Moving the border by one, or swapping "greater" for "greater or equal", fails
        // one of them.
        QTest::newRow("largest seconds") << QByteArray("100000000000") << QVariant(100000000000000LL);
        QTest::newRow("one more is milliseconds") << QByteArray("100000000001") << QVariant(100000000001LL);
        QTest::newRow("not a date") << QByteArray("\"yesterday\"") << QVariant();
        // 1e300 does not fit a 64-bit count of milliseconds, so it has to be refused before any
        // conversion to an integer.
        QTest::newRow("beyond every calendar") << QByteArray("1e300") << QVariant();
        QTest::newRow("boolean") << QByteArray("true") << QVariant();
        QTest::newRow("null") << QByteArray("null") << QVariant();
    }
    void readsDates()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, epochMs);
        const std::optional<QDateTime> date = asDate(parseValue(json.constData()));
        // Presence is compared first. QCOMPARE leaves the slot on failure, so the block below is
        // reached with a date only when the row expects one.
        QCOMPARE(date.has_value(), epochMs.isValid());
        if (date) {
            QCOMPARE(date->toMSecsSinceEpoch(), epochMs.toLongLong());
            // Whatever zone the input named, the date must come back in local time, ready for
            // display. The instant is checked separately above, because changing the time
            // specification must not shift it.
            QCOMPARE(date->timeSpec(), Qt::LocalTime);
        }
    }

    // Feeds the same value to asBoolList and asMapList, which treat unusable elements in opposite
    // ways: the first keeps a place for them as false, the second leaves them out.
    void readsLists_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<int>("maps");
        // null has no flag value but still yields false, so the result is as long as the input and
        // each entry keeps its position.
        QTest::newRow("flags of every kind") << QByteArray("[true, \"0\", null]") << QList<bool>{true, false, false} << 0;
        QTest::newRow("wins and losses as text")
            << QByteArray("[\"1\", \"0\", 1, \"true\", \"x\"]") << QList<bool>{true, false, true, true, false} << 0;
        // Five elements give five flags, all false since none is a readable flag (3 is neither 0
        // nor 1), but two maps. The empty object counts as a map; 3, "x" and null are dropped.
        QTest::newRow("objects among others") << QByteArray("[{\"a\": 1}, 3, \"x\", null, {}]")
                                              << QList<bool>{false, false, false, false, false} << 2;
        // A single object is not treated as a list of one, and the text in the next row is not
        // split at its commas. Both give empty lists.
        QTest::newRow("not a list") << QByteArray("{\"a\": true}") << QList<bool>{} << 0;
        QTest::newRow("text") << QByteArray("\"1,0,1\"") << QList<bool>{} << 0;
    }
    void readsLists()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<bool>, flags);
        QFETCH(int, maps);
        const QJsonValue value = parseValue(json.constData());
        QCOMPARE(asBoolList(value), flags);
        QCOMPARE(asMapList(value).size(), maps);
    }

    // Each row lists the players in a different order from the expected one, so a reader that
    // merely kept the input order would fail.
    void sortsTheRoster_data()
    {
        QTest::addColumn<QByteArray>("players");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("status first, then Premier")
            << QByteArray("[{'user_id':'off','status':'offline'}, "
            "{'user_id':'low','status':'in_cs2','premier':9000}, "
            "{'user_id':'high','status':'in_cs2','premier':15000}, "
            "{'user_id':'on','status':'online'}]")
            << QStringList{u"high"_s, u"low"_s, u"on"_s, u"off"_s};
        // Status outweighs the rating completely: 'on' has 30000 but comes last, behind 'game'
        // with 1 and 'cs' with 2. The rating is compared only between players of equal status
        // rank.
        QTest::newRow("in a game between CS2 and online")
            << QByteArray("[{'user_id':'on','status':'online','premier':30000}, "
            "{'user_id':'game','status':'in_game','premier':1}, "
            "{'user_id':'cs','status':'in_cs2','premier':2}]")
            << QStringList{u"cs"_s, u"game"_s, u"on"_s};
        // 'away', 'offline' and a missing status share the lowest rank, so their ratings decide:
        // 20000, 12000, 3000. 'on' has no rating at all and still leads, because online ranks
        // higher.
        QTest::newRow("unknown status sorts with offline, by rating")
            << QByteArray("[{'user_id':'away','status':'away','premier':12000}, "
            "{'user_id':'off','status':'offline','premier':3000}, "
            "{'user_id':'none','premier':20000}, "
            "{'user_id':'on','status':'online'}]")
            << QStringList{u"on"_s, u"none"_s, u"away"_s, u"off"_s};
        // The ratings must be compared as numbers after reading: '11000' as text beats 10999. A
        // missing rating sorts as 0, which puts 'unrated' above the player with -5.
        QTest::newRow("ratings as text, and no rating counts as zero")
            << QByteArray("[{'user_id':'unrated','status':'online'}, "
            "{'user_id':'text','status':'online','premier':'11000'}, "
            "{'user_id':'negative','status':'online','premier':-5}, "
            "{'user_id':'number','status':'online','premier':10999}]")
            << QStringList{u"text"_s, u"number"_s, u"unrated"_s, u"negative"_s};
    }
    void sortsTheRoster()
    {
        QFETCH(QByteArray, players);
        QFETCH(QStringList, order);
        const QJsonObject json = parse((QByteArray("{'players':") + players + '}').constData());
        // Checks the fixture, not the reader: if the joined text held no player list, the failure
        // shows up here instead of looking like a sorting error.
        QVERIFY(!json.value(u"players"_s).toArray().isEmpty());
        QCOMPARE(idsOf(GameRoomRoster::fromJson(json).players), order);
    }

    void readsTheRosterTolerantly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("memberCount");
        QTest::addColumn<int>("linkedCount");
        QTest::addColumn<QList<bool>>("sources"); // steam, leetify, faceit
        // An empty answer shows the defaults: no players, both counts 0, and of the three sources
        // only leetify assumed available. The rows below that expect {false, true, false} rely on
        // the same defaults.
        QTest::newRow("empty answer") << QByteArray("{}") << QStringList{} << 0 << 0 << QList<bool>{false, true, false};
        // Values differ from the defaults wherever possible: '7.0' must give 7, and the text
        // 'false' must really switch leetify off, where a non-empty string taken as true would
        // not.
        QTest::newRow("counts as text, sources as words")
            << QByteArray("{'member_count':'12','linked_count':'7.0', "
            "'sources_available':{'steam':'1','leetify':'false','faceit':1}}")
            << QStringList{} << 12 << 7 << QList<bool>{true, false, true};
        // An unreadable value counts like a missing key. 'yes' and 'no' are not accepted flag
        // words, so steam and faceit stay false, while the list given for leetify leaves it true.
        QTest::newRow("unreadable counts and sources keep their defaults")
            << QByteArray("{'member_count':'many','linked_count':null, "
            "'sources_available':{'steam':'yes','leetify':[],'faceit':'no'}}")
            << QStringList{} << 0 << 0 << QList<bool>{false, true, false};
        QTest::newRow("sources that are not an object")
            << QByteArray("{'sources_available':'all'}") << QStringList{} << 0 << 0 << QList<bool>{false, true, false};
        // Only the two objects become players, but member_count stays 3 as stated: the count is
        // read from its own key and not derived from the list.
        QTest::newRow("players that are not objects are skipped")
            << QByteArray("{'players':[{'user_id':'a'}, 'b', null, 7, {'user_id':'c'}], 'member_count':3}")
            << QStringList{u"a"_s, u"c"_s} << 3 << 0 << QList<bool>{false, true, false};
        // A single object under 'players' gives no players, and the damage stays local:
        // linked_count is still read as 2.
        QTest::newRow("players that are not a list")
            << QByteArray("{'players':{'user_id':'a'}, 'linked_count':2}") << QStringList{} << 0 << 2
            << QList<bool>{false, true, false};
    }
    void readsTheRosterTolerantly()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, ids);
        QFETCH(int, memberCount);
        QFETCH(int, linkedCount);
        QFETCH(QList<bool>, sources);
        const GameRoomRoster roster = GameRoomRoster::fromJson(parse(json.constData()));
        QCOMPARE(idsOf(roster.players), ids);
        QCOMPARE(roster.memberCount, memberCount);
        QCOMPARE(roster.linkedCount, linkedCount);
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping; without them the commas in the list would split it into several macro
        // arguments.
        QCOMPARE((QList<bool>{roster.sourcesAvailable.steam, roster.sourcesAvailable.leetify,
                              roster.sourcesAvailable.faceit}),
                 sources);
    }

    // Every field of a full row, with the services' numbers in the types they really arrive in.
    void readsAFullPlayer()
    {
        // The adjacent literals are joined into one JSON text before parse() sees it. Several
        // numbers are given as text and some with fractions on purpose, so that the checks below
        // cover the conversions together with the key names.
        const GameRoomPlayer player = GameRoomPlayer::fromJson(parse("{ "
            "'user_id': 'u1', 'username': 'mira', 'persona_name': 'Mira', 'avatar_url': 'https://a/1.png', "
            "'profile_url': 'https://steam/p/1', 'steam_url': 'https://steam/other', "
            "'csrep_url': 'https://rep/1', 'leetify_url': 'https://leetify/1', 'faceit_url': 'https://faceit/1', "
            "'status': 'in_game', 'game': 'Dota 2', 'premier': '18543.0', 'leetify_rating': '1.37', "
            "'faceit': {'level': '8', 'elo': 1875.6, 'via': 'leetify', 'nickname': 'mirA'}, "
            "'headline': {'kd': '1.21', 'kd_source': 'faceit', 'hs_pct': 48, 'hs_source': 'leetify', "
            "'winrate_pct': '55.5', 'winrate_source': 'steam'}, "
            "'sources': {'steam': 'ok', 'leetify': 'private', 'faceit': 'timeout'}, "
            "'steam_id64': '76561198000000001', 'profile_private': '0'}"));
        QCOMPARE(player.userId, u"u1"_s);
        QCOMPARE(player.username, u"mira"_s);
        QCOMPARE(player.personaName, u"Mira"_s);
        // With both names present the persona name is the one shown, 'Mira' and not the user name
        // 'mira'; they differ only in the capital, so the comparison depends on case.
        QCOMPARE(player.shownName(), u"Mira"_s);
        QCOMPARE(player.avatarUrl, u"https://a/1.png"_s);
        // Both link keys are filled with different addresses, and 'profile_url' takes precedence
        // over 'steam_url'.
        QCOMPARE(player.profileUrl, u"https://steam/p/1"_s);
        QCOMPARE(player.csrepUrl, u"https://rep/1"_s);
        QCOMPARE(player.leetifyUrl, u"https://leetify/1"_s);
        QCOMPARE(player.faceitUrl, u"https://faceit/1"_s);
        QCOMPARE(player.status, u"in_game"_s);
        // 'in_game' means some other game, here Dota 2, and must not count as playing CS2.
        QVERIFY(!player.inCs2());
        QCOMPARE(player.game, u"Dota 2"_s);
        QCOMPARE(player.premier, 18543);
        QCOMPARE(player.leetifyRating, 1.37);
        // Guards the arrow accesses below: a failed QVERIFY returns from the slot, so an empty
        // optional is not dereferenced.
        QVERIFY(player.faceit);
        QCOMPARE(player.faceit->level, 8);
        // The elo of 1875.6 is cut to 1875, not rounded to 1876.
        QCOMPARE(player.faceit->elo, 1875);
        QVERIFY(player.faceit->viaLeetify());
        QCOMPARE(player.faceit->nickname, u"mirA"_s);
        QCOMPARE(player.headline.kd, 1.21);
        QCOMPARE(player.headline.kdSource, u"faceit"_s);
        QCOMPARE(player.headline.hsPct, 48.0);
        QCOMPARE(player.headline.hsSource, u"leetify"_s);
        QCOMPARE(player.headline.winratePct, 55.5);
        QCOMPARE(player.headline.winrateSource, u"steam"_s);
        // 'ok' gives no reason at all. An empty text would not do, since the getters return an
        // optional.
        QCOMPARE(player.sources.steamReason(), std::nullopt);
        QCOMPARE(player.sources.leetifyReason(), u"Steam profile is private."_s);
        // 'timeout' gets the same sentence as 'unavailable', with the service's name filled in.
        QCOMPARE(player.sources.faceitReason(), u"FACEIT didn't answer — try Refresh."_s);
        // The id stays text. It lies above 2^53, and a double cannot hold this odd value exactly,
        // so a detour through a floating-point number would change its last digits.
        QCOMPARE(player.steamId64, u"76561198000000001"_s);
        QCOMPARE(player.profilePrivate, false);
    }

    // A row with nothing usable in it still shows: the user name, "unknown" status and no numbers.
    void readsAnEmptyOrMistypedPlayer_data()
    {
        // Four kinds of unusable row have to lead to the same player: missing keys, nulls, wrong
        // types and empty strings. One set of checks therefore serves them all.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("nulls") << QByteArray("{'user_id':null,'username':null,'status':null,'premier':null, "
            "'faceit':null,'headline':null,'sources':null,'persona_name':null}");
        // Wrong types are not converted to text: the number 5 does not become the id "5", and
        // false does not become a name.
        QTest::newRow("wrong types") << QByteArray("{'user_id':5,'username':['x'],'status':2,'premier':'high', "
            "'leetify_rating':'n/a','faceit':'level 8','headline':[1,2],'sources':'ok','persona_name':false, "
            "'game':{},'profile_url':3,'steam_url':true}");
        // Empty strings are treated as absent: optional texts become none, and an empty status
        // becomes "unknown" just like a missing one.
        QTest::newRow("empty strings") << QByteArray("{'user_id':'','username':'','status':'','persona_name':'', "
            "'avatar_url':'','profile_url':'','steam_url':'','game':''}");
    }
    void readsAnEmptyOrMistypedPlayer()
    {
        QFETCH(QByteArray, json);
        const GameRoomPlayer player = GameRoomPlayer::fromJson(parse(json.constData()));
        QCOMPARE(player.userId, QString());
        QCOMPARE(player.username, QString());
        QCOMPARE(player.personaName, std::nullopt);
        // Neither a persona name nor a user name is left here, so the shown name is empty rather
        // than a placeholder.
        QCOMPARE(player.shownName(), QString());
        QCOMPARE(player.avatarUrl, std::nullopt);
        QCOMPARE(player.profileUrl, std::nullopt);
        QCOMPARE(player.game, std::nullopt);
        QCOMPARE(player.status, u"unknown"_s);
        QCOMPARE(player.premier, std::nullopt);
        QCOMPARE(player.leetifyRating, std::nullopt);
        // null or a text under 'faceit' gives no block at all, unlike an empty object, which does
        // create one, as the rows of fillsGapsInsideBlocks show.
        QCOMPARE(player.faceit, std::nullopt);
        // An unreadable headline must equal a default-constructed one, so the defaults in the
        // struct and those used by the reader have to agree. The next line fixes what that default
        // source is.
        QCOMPARE(player.headline, Headline{});
        QCOMPARE(player.headline.kdSource, u"none"_s);
        QCOMPARE(player.sources.steam, u"unavailable"_s);
        QCOMPARE(player.sources.leetify, u"unavailable"_s);
        QCOMPARE(player.sources.faceit, u"unavailable"_s);
        // Follows from the default status: a row without 'sources' counts as 'unavailable', so it
        // explains itself as a service that did not answer.
        QCOMPARE(player.sources.steamReason(), u"Steam didn't answer — try Refresh."_s);
    }

    void fillsGapsInsideBlocks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QVariant>("level");
        QTest::addColumn<QString>("hsSource");
        QTest::addColumn<QString>("leetifyStatus");
        // An empty 'faceit' object still counts as a block. It has no level, but its 'via' is
        // filled with "faceit", so the origin is never blank.
        QTest::newRow("empty blocks") << QByteArray("{'faceit':{},'headline':{},'sources':{}}") << u"faceit"_s
                                      << QVariant() << u"none"_s << u"unavailable"_s;
        // An empty text is replaced by the default exactly as a missing key would be, while a
        // usable neighbour in the same block, the level '10', is still read.
        QTest::newRow("empty texts take the defaults")
            << QByteArray("{'faceit':{'via':'','level':'10'},'headline':{'hs_source':''},'sources':{'leetify':''}}")
            << u"faceit"_s << QVariant(10) << u"none"_s << u"unavailable"_s;
        // The reader does not check words against a known set: 'esea' and 'rate_limited' pass
        // through unchanged. The unreadable level becomes none without discarding the rest of the
        // block.
        QTest::newRow("unknown words are kept")
            << QByteArray("{'faceit':{'via':'esea','level':'lvl'},'headline':{'hs_source':'esea'}, "
            "'sources':{'leetify':'rate_limited'}}")
            << u"esea"_s << QVariant() << u"esea"_s << u"rate_limited"_s;
    }
    void fillsGapsInsideBlocks()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, via);
        QFETCH(QVariant, level);
        QFETCH(QString, hsSource);
        QFETCH(QString, leetifyStatus);
        const GameRoomPlayer player = GameRoomPlayer::fromJson(parse(json.constData()));
        // All rows hold a 'faceit' object, so the block must exist; this also protects the
        // dereferences that follow.
        QVERIFY(player.faceit);
        QCOMPARE(player.faceit->via, via);
        QCOMPARE(variantOf(player.faceit->level), level);
        QCOMPARE(player.headline.hsSource, hsSource);
        QCOMPARE(player.sources.leetify, leetifyStatus);
    }

    void takesTheSteamLinkFromEitherKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("profileUrl");
        QTest::newRow("profile link") << QByteArray("{'profile_url':'https://p','steam_url':'https://s'}")
                                      << QVariant(u"https://p"_s);
        // The fallback depends on a usable text, not on whether the key exists: an empty or
        // mistyped 'profile_url' gives way to 'steam_url'.
        QTest::newRow("empty profile link") << QByteArray("{'profile_url':'','steam_url':'https://s'}")
                                            << QVariant(u"https://s"_s);
        QTest::newRow("no profile link") << QByteArray("{'steam_url':'https://s'}") << QVariant(u"https://s"_s);
        QTest::newRow("mistyped profile link") << QByteArray("{'profile_url':1,'steam_url':'https://s'}")
                                               << QVariant(u"https://s"_s);
        // Two empty links end as none, so code that tests for a link does not get an empty
        // address.
        QTest::newRow("neither") << QByteArray("{'profile_url':'','steam_url':''}") << QVariant();
    }
    void takesTheSteamLinkFromEitherKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, profileUrl);
        QCOMPARE(variantOf(GameRoomPlayer::fromJson(parse(json.constData())).profileUrl), profileUrl);
    }

    // Rows for explain(), which turns a service name and a status into the sentence shown to the
    // user, or into none when there is nothing to explain.
    void explainsMissingSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QVariant>("text");
        QTest::newRow("ok") << u"Leetify"_s << u"ok"_s << QVariant();
        QTest::newRow("private Leetify") << u"Leetify"_s << u"private"_s << QVariant(u"Steam profile is private."_s);
        // The sentence for 'private' names Steam whichever service is asked, and so is the same
        // for Leetify and FACEIT.
        QTest::newRow("private FACEIT") << u"FACEIT"_s << u"private"_s << QVariant(u"Steam profile is private."_s);
        // FACEIT has its own wording for 'not_found'; the two rows below show that Leetify and
        // Steam share the "Not on ... yet." pattern.
        QTest::newRow("FACEIT not found") << u"FACEIT"_s << u"not_found"_s
                                          << QVariant(u"No FACEIT account linked to this Steam id."_s);
        QTest::newRow("Leetify not found") << u"Leetify"_s << u"not_found"_s << QVariant(u"Not on Leetify yet."_s);
        QTest::newRow("Steam not found") << u"Steam"_s << u"not_found"_s << QVariant(u"Not on Steam yet."_s);
        QTest::newRow("no key") << u"FACEIT"_s << u"no_key"_s
                                << QVariant(u"FACEIT is not configured on this server."_s);
        QTest::newRow("unavailable") << u"Leetify"_s << u"unavailable"_s
                                     << QVariant(u"Leetify didn't answer — try Refresh."_s);
        QTest::newRow("timeout") << u"Steam"_s << u"timeout"_s << QVariant(u"Steam didn't answer — try Refresh."_s);
        // The status is compared with its case: "OK" is not "ok" and ends in the "didn't answer"
        // sentence instead of counting as success.
        QTest::newRow("status in capitals") << u"Steam"_s << u"OK"_s << QVariant(u"Steam didn't answer — try Refresh."_s);
    }
    void explainsMissingSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, status);
        QFETCH(QVariant, text);
        QCOMPARE(variantOf(explain(source, status)), text);
    }

    // Leetify and FACEIT get the same status here, yet need different sentences. A getter that
    // passed the wrong service name or read a neighbour's status would show up at once.
    void eachReasonNamesItsOwnService()
    {
        const PlayerSources sources =
            PlayerSources::fromJson(parse("{'steam':'no_key','leetify':'not_found','faceit':'not_found'}"));
        QCOMPARE(sources.steamReason(), u"Steam is not configured on this server."_s);
        QCOMPARE(sources.leetifyReason(), u"Not on Leetify yet."_s);
        QCOMPARE(sources.faceitReason(), u"No FACEIT account linked to this Steam id."_s);
    }

    // Three forms of a detail answer without usable blocks; none of them may fail the whole read
    // or produce a half-filled block.
    void readsAnEmptyDetail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty answer") << QByteArray("{}");
        QTest::newRow("null blocks") << QByteArray("{'player':null,'steam':null,'leetify':null,'faceit':null, "
            "'fetched_at':null}");
        QTest::newRow("blocks of the wrong type")
            << QByteArray("{'player':'mira','steam':[],'leetify':1,'faceit':'down','fetched_at':'now'}");
    }
    void readsAnEmptyDetail()
    {
        QFETCH(QByteArray, json);
        const GameRoomPlayerDetail detail = GameRoomPlayerDetail::fromJson(parse(json.constData()));
        // The player is not optional in the detail, so an unusable block leaves a
        // default-constructed one. The next line checks that this default carries the status
        // "unknown", the same as one read from an empty row.
        QCOMPARE(detail.player, GameRoomPlayer{});
        QCOMPARE(detail.player.status, u"unknown"_s);
        // For the three services an unusable block has to be none, which keeps "no data" apart
        // from a block whose fields happen to be empty.
        QCOMPARE(detail.steam, std::nullopt);
        QCOMPARE(detail.leetify, std::nullopt);
        QCOMPARE(detail.faceit, std::nullopt);
        QCOMPARE(detail.fetchedAt, std::nullopt);
    }

    void readsSteamLifetime()
    {
        // Mixes texts, whole numbers and fractions in one Steam block, with one unreadable and one
        // missing field among good ones, to show that the fields are read independently.
        const GameRoomPlayerDetail detail = GameRoomPlayerDetail::fromJson(parse("{ "
            "'player': {'user_id': 'u2', 'status': 'in_cs2'}, "
            "'steam': {'kd': '1.08', 'headshot_pct': 47.3, 'accuracy_pct': 'n/a', 'match_winrate_pct': '51', "
            "'matches_played': '1204', 'hours_played': 2310.8, 'kills': '1', 'deaths': 2}, "
            "'fetched_at': 1700000000}"));
        QCOMPARE(detail.player.userId, u"u2"_s);
        QVERIFY(detail.player.inCs2());
        QVERIFY(detail.steam);
        QCOMPARE(detail.steam->kd, 1.08);
        QCOMPARE(detail.steam->headshotPct, 47.3);
        // 'n/a' empties this one field; the figures before and after it in the JSON are kept.
        QCOMPARE(detail.steam->accuracyPct, std::nullopt);
        QCOMPARE(detail.steam->matchWinratePct, 51.0);
        QCOMPARE(detail.steam->matchesPlayed, 1204);
        // Hours are whole numbers, so 2310.8 is cut to 2310.
        QCOMPARE(detail.steam->hoursPlayed, 2310);
        // The fixture has no key for matches won. The result is none, not 0, which would claim
        // that no match was won.
        QCOMPARE(detail.steam->matchesWon, std::nullopt);
        QVERIFY(detail.fetchedAt);
        // fetched_at comes as seconds, so the check also covers the scaling: 1700000000 read as
        // milliseconds would end up in January 1970.
        QCOMPARE(detail.fetchedAt->toSecsSinceEpoch(), 1700000000);
    }

    // Aim, positioning and utility may sit at the top level or inside "rating"; the top level wins.
    void findsLeetifySkills_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("aim");
        QTest::addColumn<QVariant>("positioning");
        QTest::addColumn<QVariant>("utility");
        // The choice is made for each skill by itself: aim is 71 from the top level and not 10
        // from 'rating', while positioning and utility come from 'rating' because the top level
        // lacks them.
        QTest::newRow("top level wins") << QByteArray("{'aim':71,'rating':{'aim':10,'positioning':'55.5','utility':40}}")
                                        << QVariant(71.0) << QVariant(55.5) << QVariant(40.0);
        // A key that is present but unreadable must not block the fallback: 'n/a' gives way to
        // '62' and null to 58. Utility is in neither place and stays none.
        QTest::newRow("unreadable top level falls back")
            << QByteArray("{'aim':'n/a','positioning':null,'rating':{'aim':'62','positioning':58}}")
            << QVariant(62.0) << QVariant(58.0) << QVariant();
        QTest::newRow("no rating object") << QByteArray("{'utility':'33.3'}") << QVariant() << QVariant()
                                          << QVariant(33.3);
        // A list under 'rating' is ignored; its numbers are not assigned to the skills by
        // position.
        QTest::newRow("rating not an object") << QByteArray("{'rating':[1,2,3]}") << QVariant() << QVariant()
                                              << QVariant();
    }
    void findsLeetifySkills()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, aim);
        QFETCH(QVariant, positioning);
        QFETCH(QVariant, utility);
        const LeetifyProfile profile = LeetifyProfile::fromJson(parse(json.constData()));
        QCOMPARE(variantOf(profile.aim), aim);
        QCOMPARE(variantOf(profile.positioning), positioning);
        QCOMPARE(variantOf(profile.utility), utility);
    }

    void readsALeetifyProfile()
    {
        // Clutch and opening are given inside 'rating' only, and the lists hold incomplete entries
        // and a stray text, so that skipping an entry and emptying a field can be told apart
        // below.
        const LeetifyProfile profile = LeetifyProfile::fromJson(parse("{ "
            "'name': 'mira', 'total_matches': '312', 'premier': 18543, 'wingman': '14', 'leetify_rating': '1.37', "
            "'rating': {'clutch': '0.12', 'opening': -0.03}, "
            "'stats': {'reaction_time_ms': '512.5', 'preaim': 7.2, 'spray_accuracy': '—'}, "
            "'competitive': [{'map_name': 'de_mirage', 'rank': 15}, {'map_name': 'de_nuke', 'rank': null}, "
            "{'rank': '3'}, 'de_inferno'], "
            "'recent_matches': [ "
            "{'id': 'm2', 'data_source': 'matchmaking', 'outcome': 'win', 'map_name': 'de_ancient', "
            "'finished_at': '2024-05-02T20:15:00Z', 'leetify_rating': 0.042, 'reaction_time_ms': '480', "
            "'accuracy_head': 0.31, 'score': [13, '9']}, "
            "{'id': 'm1', 'outcome': 'tie', 'score': [12]}, "
            "{'id': 'm0', 'score': '13-7'}]}"));
        QCOMPARE(profile.name, u"mira"_s);
        QCOMPARE(profile.totalMatches, 312);
        QCOMPARE(profile.premier, 18543);
        QCOMPARE(profile.wingman, 14);
        QCOMPARE(profile.leetifyRating, 1.37);
        QCOMPARE(profile.clutch, 0.12);
        QCOMPARE(profile.opening, -0.03);
        QCOMPARE(profile.stat(u"reaction_time_ms"_s), 512.5);
        QCOMPARE(profile.stat(u"preaim"_s), 7.2);
        // The unreadable stat keeps its key in the map, while stat() reports none for it. stat()
        // answers the same for a key that was never sent, so only the map can tell the two cases
        // apart.
        QVERIFY(profile.stats.contains(u"spray_accuracy"_s));
        QCOMPARE(profile.stat(u"spray_accuracy"_s), std::nullopt);
        QCOMPARE(profile.stat(u"counter_strafing"_s), std::nullopt);

        // Of four entries the three objects are kept and the bare text 'de_inferno' is dropped. A
        // null rank or a missing map name does not remove an entry; it only leaves that field
        // empty.
        QCOMPARE(profile.competitive.size(), 3);
        QCOMPARE(profile.competitive[0].mapName, u"de_mirage"_s);
        QCOMPARE(profile.competitive[0].rank, 15);
        QCOMPARE(profile.competitive[1].rank, std::nullopt);
        QCOMPARE(profile.competitive[2].mapName, QString());
        QCOMPARE(profile.competitive[2].rank, 3);

        QCOMPARE(profile.recentMatches.size(), 3);
        // A reference into the profile's list, valid as long as the profile, which lives to the
        // end of this slot.
        const LeetifyMatch &newest = profile.recentMatches[0];
        QCOMPARE(newest.id, u"m2"_s);
        QCOMPARE(newest.dataSource, u"matchmaking"_s);
        QCOMPARE(newest.outcome, u"win"_s);
        QCOMPARE(newest.mapName, u"de_ancient"_s);
        QVERIFY(newest.finishedAt);
        // Converted to UTC before comparing, so the expected 20:15 can be written as it stands in
        // the fixture, whatever zone the machine is in.
        QCOMPARE(newest.finishedAt->toUTC(), QDateTime(QDate(2024, 5, 2), QTime(20, 15), Qt::UTC));
        QCOMPARE(newest.leetifyRating, 0.042);
        QCOMPARE(newest.reactionTimeMs, 480.0);
        QCOMPARE(newest.accuracyHead, 0.31);
        // The score list is read by position: the first number is the team's, the second the
        // opponent's, and each may be a number or text. A list of one, as in the next match, fills
        // only the first.
        QCOMPARE(newest.teamScore, 13);
        QCOMPARE(newest.opponentScore, 9);
        QCOMPARE(profile.recentMatches[1].outcome, u"tie"_s);
        QCOMPARE(profile.recentMatches[1].teamScore, 12);
        QCOMPARE(profile.recentMatches[1].opponentScore, std::nullopt);
        // '13-7' is text, not a list, and is not split into two numbers; the match itself stays in
        // the list.
        QCOMPARE(profile.recentMatches[2].teamScore, std::nullopt);
        QCOMPARE(profile.recentMatches[2].opponentScore, std::nullopt);
    }

    void readsAnEmptyLeetifyProfile()
    {
        // Each container has a wrong type: text for a map, an object for a list, and null. All
        // must come out empty, with the remaining fields none.
        const LeetifyProfile profile = LeetifyProfile::fromJson(parse("{'stats': 'none', 'competitive': {}, "
            "'recent_matches': null}"));
        QVERIFY(profile.stats.isEmpty());
        QVERIFY(profile.competitive.isEmpty());
        QVERIFY(profile.recentMatches.isEmpty());
        QCOMPARE(profile.name, std::nullopt);
        QCOMPARE(profile.leetifyRating, std::nullopt);
    }

    void readsAFaceitProfile()
    {
        // Numbers come as text almost throughout. The third entry in 'maps' is a bare number and
        // the second has no map name, which separates a dropped entry from an incomplete one.
        const FaceitProfile profile = FaceitProfile::fromJson(parse("{ "
            "'level': '9', 'elo': '2105', 'nickname': 'mirA', "
            "'lifetime': {'matches': '842', 'current_streak': '3', 'longest_streak': 11, 'adr': '84.2', "
            "'recent_results': ['1', '0', '1', '1', '0'], 'wins': '450', 'winrate_pct': '53'}, "
            "'maps': [{'map': 'de_nuke', 'matches': '120', 'winrate_pct': '58', 'avg_kd': '1.12', "
            "'avg_kills': 19.4, 'avg_hs_pct': '47'}, {'matches': 3}, 5], "
            "'matches': [{'started_at': 1714680000, 'map': 'de_anubis', 'score': '13 / 8', 'result': 'win', "
            "'game_mode': '5v5', 'faceit_url': 'https://faceit/m/1', 'kills': '24', 'deaths': '15', "
            "'assists': 4, 'kd': '1.6', 'hs_pct': '50', 'adr': '96.3'}], "
            "'sections': {'stats': 'ok', 'matches': 'ok'}}"));
        QCOMPARE(profile.level, 9);
        QCOMPARE(profile.elo, 2105);
        QCOMPARE(profile.nickname, u"mirA"_s);
        QVERIFY(profile.lifetime);
        QCOMPARE(profile.lifetime->matches, 842);
        QCOMPARE(profile.lifetime->currentStreak, 3);
        QCOMPARE(profile.lifetime->longestStreak, 11);
        QCOMPARE(profile.lifetime->adr, 84.2);
        // The results keep the order sent: '1', '0', '1', '1', '0' become win, loss, win, win,
        // loss. The parentheses again shield the commas from the macro.
        QCOMPARE(profile.lifetime->recentResults, (QList<bool>{true, false, true, true, false}));
        QCOMPARE(profile.adr(), 84.2);

        QCOMPARE(profile.maps.size(), 2);
        QCOMPARE(profile.maps[0].map, u"de_nuke"_s);
        QCOMPARE(profile.maps[0].matches, 120);
        QCOMPARE(profile.maps[0].winratePct, 58.0);
        QCOMPARE(profile.maps[0].avgKd, 1.12);
        QCOMPARE(profile.maps[0].avgKills, 19.4);
        QCOMPARE(profile.maps[0].avgHsPct, 47.0);
        // A missing map name is shown as "?" here, whereas a Leetify rank without one has an empty
        // name.
        QCOMPARE(profile.maps[1].map, u"?"_s);

        QCOMPARE(profile.matches.size(), 1);
        const FaceitMatch &match = profile.matches[0];
        QVERIFY(match.startedAt);
        QCOMPARE(match.startedAt->toSecsSinceEpoch(), 1714680000);
        QCOMPARE(match.map, u"de_anubis"_s);
        // The FACEIT score stays the text that was sent, blanks and slash included; it is not
        // split into two numbers as a Leetify score list is.
        QCOMPARE(match.score, u"13 / 8"_s);
        QCOMPARE(match.result, u"win"_s);
        QCOMPARE(match.gameMode, u"5v5"_s);
        QCOMPARE(match.faceitUrl, u"https://faceit/m/1"_s);
        QCOMPARE(match.kills, 24);
        QCOMPARE(match.deaths, 15);
        QCOMPARE(match.assists, 4);
        QCOMPARE(match.kd, 1.6);
        QCOMPARE(match.hsPct, 50.0);
        QCOMPARE(match.adr, 96.3);
        QCOMPARE(profile.statsStatus, u"ok"_s);
        QCOMPARE(profile.matchesStatus, u"ok"_s);
    }

    // Rows for adr(), which takes the lifetime figure if it is readable and otherwise averages the
    // matches that have one.
    void averagesDamagePerRound_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("adr");
        QTest::newRow("lifetime figure wins") << QByteArray("{'lifetime':{'adr':'77.5'},'matches':[{'adr':100}]}")
                                              << QVariant(77.5);
        // Only matches with a figure enter the mean: (80 + 100) / 2 = 90. Counting the middle
        // match as zero would give 180 / 3 = 60.
        QTest::newRow("mean of the matches that have one")
            << QByteArray("{'matches':[{'adr':80},{'kills':3},{'adr':'100'}]}") << QVariant(90.0);
        // A lifetime block alone does not stop the fallback; its figure must be readable. The
        // match with 'x' is left out of both the sum and the count, so 70 / 1 = 70.
        QTest::newRow("lifetime without a figure")
            << QByteArray("{'lifetime':{'adr':'n/a'},'matches':[{'adr':70},{'adr':'x'}]}") << QVariant(70.0);
        // With nothing to average the result must be none, not 0 and not the outcome of dividing
        // by zero.
        QTest::newRow("no figure anywhere") << QByteArray("{'lifetime':{},'matches':[{'kills':3}]}") << QVariant();
        QTest::newRow("nothing at all") << QByteArray("{}") << QVariant();
    }
    void averagesDamagePerRound()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, adr);
        QCOMPARE(variantOf(FaceitProfile::fromJson(parse(json.constData())).adr()), adr);
    }

    // The default for the stats status depends on the lifetime block: "ok" if there is one,
    // "unavailable" if not. The matches status has no such hint and defaults to "unavailable".
    void readsRequestStatuses_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("stats");
        QTest::addColumn<QString>("matches");
        // The presence of the block decides, not its contents: an empty lifetime object is enough
        // for "ok".
        QTest::newRow("no sections, lifetime present") << QByteArray("{'lifetime':{}}") << u"ok"_s
                                                       << u"unavailable"_s;
        QTest::newRow("no sections, no lifetime") << QByteArray("{}") << u"unavailable"_s << u"unavailable"_s;
        // A 'sections' object without 'stats' does not cancel the hint from lifetime; each status
        // falls back by itself.
        QTest::newRow("sections without stats, lifetime present")
            << QByteArray("{'lifetime':{'matches':1},'sections':{'matches':'ok'}}") << u"ok"_s << u"ok"_s;
        // A text under 'lifetime' does not count as a block, so it cannot make the stats "ok".
        QTest::newRow("lifetime that is not an object")
            << QByteArray("{'lifetime':'soon','sections':{}}") << u"unavailable"_s << u"unavailable"_s;
        // A stated status is taken over even where the data suggests otherwise: lifetime is
        // present, yet the stats stay 'private'.
        QTest::newRow("stated statuses win")
            << QByteArray("{'lifetime':{},'sections':{'stats':'private','matches':'timeout'}}") << u"private"_s
            << u"timeout"_s;
        QTest::newRow("empty statuses take the defaults")
            << QByteArray("{'lifetime':{},'sections':{'stats':'','matches':''}}") << u"ok"_s << u"unavailable"_s;
    }
    void readsRequestStatuses()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, stats);
        QFETCH(QString, matches);
        const FaceitProfile profile = FaceitProfile::fromJson(parse(json.constData()));
        QCOMPARE(profile.statsStatus, stats);
        QCOMPARE(profile.matchesStatus, matches);
    }
};

// Generates a main() with a QCoreApplication, so the test needs no display. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header;
// the generated code needs the full class definition above it.
QTEST_GUILESS_MAIN(TestGameRoomRecords)
#include "tst_game_room_records.moc"

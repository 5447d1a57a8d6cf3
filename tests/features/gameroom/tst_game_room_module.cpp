// The game room module's behaviour on a scripted backend and Phoenix peer: roster and detail holders
// with their one-minute refresh, the live activity map, the Steam link dialog's sign-in polling and
// the pasted-link check, and where the live tracking config is written. Also what the screens draw
// from the records: pills, badges, detail sections and the sparkline's geometry.
#include "features/gameroom/domain/game_activity.h"
#include "features/gameroom/domain/game_room_view_data.h"
#include "features/gameroom/domain/gameroom_module.h"
#include "features/gameroom/domain/gsi_setup.h"
#include "features/gameroom/domain/steam_link.h"
#include "features/servers/domain/servers_notifier.h"
#include "features/servers/server_rig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Scripted answers are stored as raw bytes, so the module parses them the same way as a body from
// the network.
QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The id also serves as the user name. The rating is a parameter so that a test can give players
// of one roster different values.
QJsonObject player(const QString &id, const QString &status, int premier)
{
    return {{u"user_id"_s, id}, {u"username"_s, id}, {u"status"_s, status}, {u"premier"_s, premier}};
}

// A signed-in "u1" on server s1, with the module on the scripted backend.
struct ModuleRig {
    // Declared first because the members below use its api and realtime objects. Destruction runs
    // the other way, so the module is gone before the rig is.
    ServerRig rig;
    ServersNotifier servers{*rig.api};
    std::unique_ptr<GameRoomModule> module;
    QList<QUrl> opened;
    bool browserOpens = true;

    ModuleRig()
    {
        // Answers are looked up by method and path. A request whose key is missing is left pending
        // for the test to answer by hand, which the roster test relies on.
        rig.answers[u"GET /api/servers"_s] = json({{u"servers"_s, QJsonArray{QJsonObject{
            {u"id"_s, u"s1"_s}, {u"name"_s, u"Squad"_s}, {u"owner_id"_s, u"u1"_s},
            {u"created_at"_s, u"2025-01-02T03:04:05.000Z"_s}}}}});
        // Three members, of whom one is linked: u2 is in the game room, while u1, the signed-in
        // user, is not.
        rig.answers[u"GET /api/servers/s1/game-room"_s] =
            json({{u"players"_s, QJsonArray{player(u"u2"_s, u"online"_s, 9000)}}, {u"member_count"_s, 3},
                  {u"linked_count"_s, 1}});
        rig.answers[u"GET /api/servers/s1/game-room/players/u2"_s] =
            json({{u"player"_s, player(u"u2"_s, u"online"_s, 9000)}});
        // The user id is supplied through a function, so the module can ask for it when needed.
        module = std::make_unique<GameRoomModule>(*rig.api, rig.realtime.get(), nullptr, [] { return u"u1"_s; });
        // Replaces the real browser: each address that gets this far is recorded, so the tests can
        // count the ones let through.
        module->setUrlOpener([this](const QUrl &url) {
            opened << url;
            return browserOpens;
        });
    }
};

} // namespace

// Slots that need the module build their own ModuleRig, so answers, counters and timers do not
// leak from one test into the next. The display tests call GameRoomViewData directly and need no
// rig.
class TestGameRoomModule : public QObject {
    Q_OBJECT

private slots:
    // ---- what the screens draw ---------------------------------------------------------------------

    void rowPill_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("live");
        // Set, this adds pills for plain online and offline and changes the wording for an unnamed
        // game; unset, those two states have no pill.
        QTest::addColumn<bool>("hero");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("role");
        QTest::newRow("in cs2 by status") << u"in_cs2"_s << QString() << QString() << false << u"In CS2"_s << u"statusOnline"_s;
        // The live activity outranks the stored status, but only for Counter-Strike 2: the next
        // row shows that another live game does not turn "online" into a pill.
        QTest::newRow("online, live activity says cs2") << u"online"_s << QString() << u"Counter-Strike 2"_s << false
                                                        << u"In CS2"_s << u"statusOnline"_s;
        QTest::newRow("online, live activity of another game") << u"online"_s << QString() << u"Dota 2"_s << false
                                                                << QString() << QString();
        QTest::newRow("in another game, named") << u"in_game"_s << u"Deadlock"_s << QString() << false << u"Deadlock"_s
                                                << u"accent"_s;
        QTest::newRow("in a game without a name") << u"in_game"_s << QString() << QString() << false << u"In game"_s
                                                  << u"accent"_s;
        QTest::newRow("hero: in a game without a name") << u"in_game"_s << QString() << QString() << true
                                                        << u"In a game"_s << u"accent"_s;
        QTest::newRow("hero: online") << u"online"_s << QString() << QString() << true << u"Online"_s << u"statusOnline"_s;
        QTest::newRow("hero: offline") << u"offline"_s << QString() << QString() << true << u"Offline"_s << u"textMuted"_s;
        // An unknown status gives an empty pill, not "Offline", so new values from the backend
        // show nothing instead of something false.
        QTest::newRow("hero: unknown status") << u"away"_s << QString() << QString() << true << QString() << QString();
        QTest::newRow("row: offline has no pill") << u"offline"_s << QString() << QString() << false << QString() << QString();
    }
    void rowPill()
    {
        QFETCH(QString, status);
        QFETCH(QString, game);
        QFETCH(QString, live);
        QFETCH(bool, hero);
        QFETCH(QString, text);
        QFETCH(QString, role);
        // An empty game column is passed as no value at all, so the rows without a name test a
        // missing name and not a blank one.
        const QVariantMap pill = GameRoomViewData::statusPill(
            status, game.isEmpty() ? std::nullopt : std::optional<QString>(game), live, hero);
        QCOMPARE(pill.value(u"text"_s).toString(), text);
        QCOMPARE(pill.value(u"role"_s).toString(), role);
    }

    void premierBadge_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<QString>("thousands");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QColor>("color");
        // The rating is split at the thousands so that the two parts can be drawn separately: 850
        // gives "0," and "850", and the next row's 12005 gives "12," and "005", padded to three
        // digits.
        QTest::newRow("below a thousand") << 850 << u"0,"_s << u"850"_s << QColor(0x8B, 0x9A, 0xA7);
        QTest::newRow("leading zeros") << 12005 << u"12,"_s << u"005"_s << QColor(0x4B, 0x69, 0xD6);
        QTest::newRow("15000 band") << 18543 << u"18,"_s << u"543"_s << QColor(0x9B, 0x59, 0xD0);
        // Exactly on the boundary: 30000 already belongs to the top band.
        QTest::newRow("30000 and above") << 30000 << u"30,"_s << u"000"_s << QColor(0xC9, 0xA2, 0x27);
    }
    void premierBadge()
    {
        QFETCH(int, rating);
        const QVariantMap badge = GameRoomViewData::premierBadge(rating);
        QVERIFY(badge.value(u"present"_s).toBool());
        // QTEST compares with the column of that name directly, so these expected values are not
        // fetched above.
        QTEST(badge.value(u"thousands"_s).toString(), "thousands");
        QTEST(badge.value(u"rest"_s).toString(), "rest");
        QTEST(badge.value(u"color"_s).value<QColor>(), "color");
        // A missing rating is still answered with a map, but one marked as not present.
        QCOMPARE(GameRoomViewData::premierBadge(std::nullopt).value(u"present"_s).toBool(), false);
    }

    void faceitBadge()
    {
        // Without data the level shows a short dash and the rating a long one, and the colour
        // stays empty.
        const QVariantMap none = GameRoomViewData::faceitBadge(std::nullopt, std::nullopt, u"faceit"_s);
        QCOMPARE(none.value(u"levelText"_s).toString(), u"–"_s);
        QCOMPARE(none.value(u"eloText"_s).toString(), u"—"_s);
        QCOMPARE(none.value(u"color"_s).toString(), QString());
        // The third argument names where the numbers came from. When Leetify passed them on, the
        // caption says so; otherwise it reads "FACEIT ELO".
        const QVariantMap relayed = GameRoomViewData::faceitBadge(10, 2310, u"leetify"_s);
        QCOMPARE(relayed.value(u"levelText"_s).toString(), u"10"_s);
        QCOMPARE(relayed.value(u"color"_s).value<QColor>(), QColor(0xFE, 0x1F, 0x00));
        QCOMPARE(relayed.value(u"caption"_s).toString(), u"FACEIT · VIA LEETIFY"_s);
        QCOMPARE(GameRoomViewData::faceitBadge(3, 900, u"faceit"_s).value(u"caption"_s).toString(), u"FACEIT ELO"_s);
    }

    // The recent matches section follows the first source that has matches, else the first reason.
    void recentMatches_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QVariantList>("spark");

        // With each source reported as ok, an absent block means that there is nothing to show,
        // not that a source failed. The rows below depend on that difference for their reason
        // text.
        const QJsonObject okSources{{u"steam"_s, u"ok"_s}, {u"leetify"_s, u"ok"_s}, {u"faceit"_s, u"ok"_s}};
        // The middle match has no K/D and the last gives it as text. The text must be read as a
        // number and the gap left out, not drawn as 0.
        const QJsonArray faceitMatches{QJsonObject{{u"kd"_s, 1.2}, {u"map"_s, u"de_mirage"_s}}, QJsonObject{},
                                       QJsonObject{{u"kd"_s, u"0.8"_s}}};
        // The sparkline runs opposite to the answer: 1.2, nothing, 0.8 becomes 0.8, 1.2. The
        // caption counts the two values drawn, not the three matches.
        QTest::newRow("faceit matches, K/D with a gap")
            << QJsonObject{{u"player"_s, QJsonObject{{u"sources"_s, okSources}}},
                           {u"faceit"_s, QJsonObject{{u"matches"_s, faceitMatches}}}}
            << u"Recent matches · FACEIT"_s << QString() << u"K/D over the last 2"_s << QVariantList{0.8, 1.2};
        // A single point makes no line, so both the values and the caption are empty, while the
        // section title still names FACEIT.
        QTest::newRow("one faceit match: no sparkline")
            << QJsonObject{{u"player"_s, QJsonObject{{u"sources"_s, okSources}}},
                           {u"faceit"_s, QJsonObject{{u"matches"_s, QJsonArray{QJsonObject{{u"kd"_s, 1.1}}}}}}}
            << u"Recent matches · FACEIT"_s << QString() << QString() << QVariantList{};
        // The FACEIT block is absent, so the section moves on to Leetify. Its ratings are also
        // turned round: 0.02, -0.01 becomes -0.01, 0.02.
        QTest::newRow("no faceit profile, leetify matches")
            << QJsonObject{{u"player"_s, QJsonObject{{u"sources"_s, okSources}}},
                           {u"leetify"_s, QJsonObject{{u"recent_matches"_s,
                                                       QJsonArray{QJsonObject{{u"leetify_rating"_s, 0.02}},
                                                                  QJsonObject{{u"leetify_rating"_s, -0.01}}}}}}}
            << u"Recent matches · Leetify"_s << QString() << u"Leetify rating over the last 2"_s
            << QVariantList{-0.01, 0.02};
        // The source as a whole is ok but its match section timed out. The finer state wins, so
        // the reason is a missing answer instead of "No recent matches yet."
        QTest::newRow("empty faceit match list, history not ok")
            << QJsonObject{{u"player"_s, QJsonObject{{u"sources"_s, okSources}}},
                           {u"faceit"_s, QJsonObject{{u"matches"_s, QJsonArray{}},
                                                     {u"sections"_s, QJsonObject{{u"matches"_s, u"timeout"_s}}}}}}
            << u"Recent matches"_s << u"FACEIT didn't answer — try Refresh."_s << QString() << QVariantList{};
        // A source without any state is treated like one that did not answer, and FACEIT is asked
        // for its reason before the others.
        QTest::newRow("no sources at all: faceit's reason first")
            << QJsonObject{} << u"Recent matches"_s << u"FACEIT didn't answer — try Refresh."_s << QString()
            << QVariantList{};
        // FACEIT is ok and has nothing to explain, so the reason comes from Leetify, whose state
        // is "private".
        QTest::newRow("private profile")
            << QJsonObject{{u"player"_s, QJsonObject{{u"sources"_s, QJsonObject{{u"faceit"_s, u"ok"_s},
                                                                                {u"leetify"_s, u"private"_s}}}}}}
            << u"Recent matches"_s << u"Steam profile is private."_s << QString() << QVariantList{};
        QTest::newRow("everything answered, nothing played")
            << QJsonObject{{u"player"_s, QJsonObject{{u"sources"_s, okSources}}}} << u"Recent matches"_s
            << u"No recent matches yet."_s << QString() << QVariantList{};
    }
    void recentMatches()
    {
        QFETCH(QJsonObject, answer);
        // Takes the full path from the raw answer through the record to the map for the screen, so
        // reading and display are tested together.
        const QVariantMap recent = GameRoomViewData::playerDetail(GameRoomPlayerDetail::fromJson(answer),
                                                                  QDateTime::currentDateTime(), u"rep.test"_s)
                                       .value(u"recent"_s)
                                       .toMap();
        QTEST(recent.value(u"title"_s).toString(), "title");
        QTEST(recent.value(u"reason"_s).toString(), "reason");
        QTEST(recent.value(u"caption"_s).toString(), "caption");
        QTEST(recent.value(u"spark"_s).toList(), "spark");
    }

    void leetifyMatchRows()
    {
        // The second match has half a score and no map name, so the rows show both the complete
        // and the incomplete form.
        const QJsonArray matches{
            QJsonObject{{u"leetify_rating"_s, 0.0123}, {u"outcome"_s, u"win"_s}, {u"score"_s, QJsonArray{13, 9}},
                        {u"map_name"_s, u"de_nuke"_s}},
            QJsonObject{{u"leetify_rating"_s, -0.05}, {u"outcome"_s, u"loss"_s}, {u"score"_s, QJsonArray{7}}},
        };
        const QVariantList rows = GameRoomViewData::playerDetail(
                                      GameRoomPlayerDetail::fromJson({{u"leetify"_s, QJsonObject{{u"recent_matches"_s, matches}}}}),
                                      QDateTime::currentDateTime(), u"rep.test"_s)
                                      .value(u"recent"_s)
                                      .toMap()
                                      .value(u"rows"_s)
                                      .toList();
        QCOMPARE(rows.size(), 2);
        // Ratings are shown times 100, with two decimals and a sign: 0.0123 becomes "+1.23" and
        // -0.05 becomes "-5.00".
        QCOMPARE(rows[0].toMap().value(u"rating"_s).toString(), u"+1.23"_s);
        QCOMPARE(rows[0].toMap().value(u"score"_s).toString(), u"13 : 9"_s);
        // The "de_" prefix is taken off and the first letter raised.
        QCOMPARE(rows[0].toMap().value(u"map"_s).toString(), u"Nuke"_s);
        QCOMPARE(rows[0].toMap().value(u"resultRole"_s).toString(), u"success"_s);
        QCOMPARE(rows[1].toMap().value(u"rating"_s).toString(), u"-5.00"_s);
        // A score needs both numbers; the lone 7 gives a dash instead of half a result.
        QCOMPARE(rows[1].toMap().value(u"score"_s).toString(), u"—"_s);
        QCOMPARE(rows[1].toMap().value(u"resultRole"_s).toString(), u"danger"_s);
    }

    // A full player's pane against one with nothing: ranks fall back to the profiles, the overview
    // names its sources, missing parts read "—" or give their reason.
    void detailOfFullAndSparsePlayers()
    {
        // Eleven maps, more than the section shows, so that its limit of eight rows is reached.
        QJsonArray maps;
        for (int i = 0; i < 11; ++i)
            maps.append(QJsonObject{{u"map"_s, u"de_map%1"_s.arg(i)}, {u"winrate_pct"_s, 44.6}});
        // The player block itself has no Premier rating and no FACEIT level; they appear only in
        // the leetify and faceit blocks. Some numbers are given as text on purpose, such as the
        // K/D "1.456" and the hours "2400".
        const QJsonObject full{
            {u"player"_s, QJsonObject{{u"user_id"_s, u"u2"_s}, {u"username"_s, u"bob"_s},
                                      {u"status"_s, u"in_cs2"_s}, {u"profile_url"_s, u"https://steamcommunity.com/id/bob"_s},
                                      {u"csrep_url"_s, u"https://rep.test/bob"_s},
                                      {u"headline"_s, QJsonObject{{u"kd"_s, u"1.456"_s}, {u"kd_source"_s, u"faceit"_s},
                                                                  {u"winrate_pct"_s, 51}}},
                                      {u"sources"_s, QJsonObject{{u"steam"_s, u"ok"_s}, {u"leetify"_s, u"ok"_s},
                                                                 {u"faceit"_s, u"ok"_s}}}}},
            {u"leetify"_s, QJsonObject{{u"premier"_s, 21000}, {u"wingman"_s, 14}, {u"total_matches"_s, 800},
                                       {u"rating"_s, QJsonObject{{u"aim"_s, 140}}},
                                       {u"stats"_s, QJsonObject{{u"preaim"_s, 6.66}}},
                                       {u"competitive"_s, QJsonArray{QJsonObject{{u"map_name"_s, u"de_inferno"_s}, {u"rank"_s, 15}},
                                                                      QJsonObject{{u"map_name"_s, u"de_anubis"_s}}}}}},
            {u"faceit"_s, QJsonObject{{u"level"_s, 8}, {u"maps"_s, maps},
                                      {u"lifetime"_s, QJsonObject{{u"matches"_s, 1200}, {u"current_streak"_s, 3},
                                                                  {u"recent_results"_s, QJsonArray{true, u"0"_s, false}}}}}},
            {u"steam"_s, QJsonObject{{u"kd"_s, 1.1}, {u"hours_played"_s, u"2400"_s}}},
        };
        const QVariantMap d = GameRoomViewData::playerDetail(GameRoomPlayerDetail::fromJson(full),
                                                             QDateTime::currentDateTime(), u"rep.test"_s);
        QCOMPARE(d.value(u"pill"_s).toMap().value(u"text"_s).toString(), u"In CS2"_s);
        const QVariantList links = d.value(u"links"_s).toList();
        QCOMPARE(links.size(), 2);
        // The second link is labelled with the host passed to playerDetail(), not with a fixed
        // name.
        QCOMPARE(links[1].toMap().value(u"label"_s).toString(), u"rep.test"_s);
        const QVariantMap ranks = d.value(u"ranks"_s).toMap();
        QCOMPARE(ranks.value(u"premier"_s).toMap().value(u"thousands"_s).toString(), u"21,"_s);
        QCOMPARE(ranks.value(u"faceit"_s).toMap().value(u"levelText"_s).toString(), u"8"_s);
        QCOMPARE(ranks.value(u"wingman"_s).toString(), u"14"_s);
        // Anubis has no rank in the answer and is left out, so one entry remains.
        QCOMPARE(ranks.value(u"mapRanks"_s).toStringList(), QStringList{u"Inferno 15"_s});
        // The tiles are checked by index below, so their order is part of what is fixed here:
        // inserting one in the middle means adjusting these numbers.
        const QVariantList tiles = d.value(u"overview"_s).toMap().value(u"tiles"_s).toList();
        // Text is read as a number and rounded to two decimals, so "1.456" becomes 1.46, and the
        // tile names the source given in the headline.
        QCOMPARE(tiles[0].toMap().value(u"value"_s).toString(), u"1.46"_s);
        QCOMPARE(tiles[0].toMap().value(u"source"_s).toString(), u"faceit"_s);
        QCOMPARE(tiles[2].toMap().value(u"role"_s).toString(), u"success"_s);
        // Both sources count matches, 800 at Leetify and 1200 in the FACEIT lifetime block.
        // FACEIT's number is the one shown, and the tile names it as the source.
        QCOMPARE(tiles[4].toMap().value(u"value"_s).toString(), u"1200"_s);
        QCOMPARE(tiles[4].toMap().value(u"source"_s).toString(), u"faceit"_s);
        // Two numbers share this tile. Only the current streak is in the answer, so the second
        // half is a dash while the first still shows.
        QCOMPARE(tiles[5].toMap().value(u"value"_s).toString(), u"3 / —"_s);
        // The text "0" has to read as false. Treating any text that is not empty as true would
        // turn it into a win.
        QCOMPARE(d.value(u"overview"_s).toMap().value(u"recentResults"_s).toList(), (QVariantList{true, false, false}));
        const QVariantMap skills = d.value(u"skills"_s).toMap();
        // Bars fill in proportion to 100, so an aim of 140 would give 1.4; the fraction is held at
        // 1.0 to keep the bar inside its track.
        QCOMPARE(skills.value(u"bars"_s).toList()[0].toMap().value(u"fraction"_s).toDouble(), 1.0);
        // One decimal and a degree sign: 6.66 becomes "6.7°". The value checked next is not in the
        // answer and shows a dash instead of 0.
        QCOMPARE(skills.value(u"keyValues"_s).toList()[1].toMap().value(u"value"_s).toString(), u"6.7°"_s);
        QCOMPARE(skills.value(u"keyValues"_s).toList()[0].toMap().value(u"value"_s).toString(), u"—"_s);
        const QVariantMap mapsSection = d.value(u"maps"_s).toMap();
        QCOMPARE(mapsSection.value(u"rows"_s).toList().size(), 8);
        // The win rate of 44.6 falls in the range coloured as bad.
        QCOMPARE(mapsSection.value(u"rows"_s).toList()[0].toMap().value(u"winrateRole"_s).toString(), u"danger"_s);
        QCOMPARE(d.value(u"steam"_s).toMap().value(u"title"_s).toString(), u"Steam lifetime · legacy CS:GO-era counters"_s);
        QCOMPARE(d.value(u"steam"_s).toMap().value(u"tiles"_s).toList()[5].toMap().value(u"value"_s).toString(), u"2400"_s);

        // An empty object goes through the same two calls as the full one, so no block may be
        // assumed to exist on the way.
        const QVariantMap sparse = GameRoomViewData::playerDetail(GameRoomPlayerDetail::fromJson({}),
                                                                  QDateTime::currentDateTime(), u"rep.test"_s);
        QVERIFY(sparse.value(u"links"_s).toList().isEmpty());
        QCOMPARE(sparse.value(u"ranks"_s).toMap().value(u"premier"_s).toMap().value(u"present"_s).toBool(), false);
        const QVariantList sparseTiles = sparse.value(u"overview"_s).toMap().value(u"tiles"_s).toList();
        for (const QVariant &tile : sparseTiles) {
            QCOMPARE(tile.toMap().value(u"value"_s).toString(), u"—"_s);
            // Besides the dash, the tile says that its value has no source, so no site is named
            // for a number that is not there.
            QCOMPARE(tile.toMap().value(u"source"_s).toString(), u"none"_s);
        }
        QCOMPARE(sparse.value(u"skills"_s).toMap().value(u"reason"_s).toString(), u"Leetify didn't answer — try Refresh."_s);
        QCOMPARE(sparse.value(u"maps"_s).toMap().value(u"reason"_s).toString(), u"FACEIT didn't answer — try Refresh."_s);
        // The Steam section stays visible without data so that it can give its reason.
        QCOMPARE(sparse.value(u"steam"_s).toMap().value(u"shown"_s).toBool(), true);
        QCOMPARE(sparse.value(u"steam"_s).toMap().value(u"reason"_s).toString(), u"Steam didn't answer — try Refresh."_s);
    }

    void sparklineGeometry()
    {
        double baselineY = -1;
        // One value makes no line, so the list of points is empty.
        QVERIFY(GameRoomViewData::sparklinePoints({1.0}, 100, 40, 1, &baselineY).isEmpty());
        // All values on the baseline: the range counts as 1 and the line lies on the bottom inset.
        const QList<QPointF> flat = GameRoomViewData::sparklinePoints({1.0, 1.0, 1.0}, 106, 40, 1, &baselineY);
        // An inset of 3 on each side leaves 100 of the 106 units of width. Three points are then
        // 50 apart, at 3, 53 and 103, and the bottom lies at 40 - 3 = 37.
        QCOMPARE(flat.size(), 3);
        for (const QPointF &point : flat)
            QCOMPARE(point.y(), 37.0);
        QCOMPARE(flat[0].x(), 3.0);
        QCOMPARE(flat[1].x(), 53.0);
        QCOMPARE(flat[2].x(), 103.0);
        QCOMPARE(baselineY, 37.0);
        // 0.8 to 1.2 around a baseline of 1: the baseline is half-way up.
        const QList<QPointF> kd = GameRoomViewData::sparklinePoints({0.8, 1.2}, 106, 46, 1, &baselineY);
        // The height of 46 less two insets leaves 40. The lowest value, 0.8, sits at the bottom,
        // 43, and the highest, 1.2, at the top, 3. The baseline of 1 is half of the 0.4 range
        // above the bottom, so 43 - 20 = 23.
        QCOMPARE(kd[0].y(), 43.0);
        QCOMPARE(kd[1].y(), 3.0);
        QCOMPARE(baselineY, 23.0);
    }

    // ---- the pasted profile and external links -------------------------------------------------

    void steamProfile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("value");
        QTest::newRow("bare SteamID64") << u"76561198041830117"_s << true << u"76561198041830117"_s;
        // Blanks around the text are removed before it is checked; the "inner blank" row shows
        // that one in the middle is refused.
        QTest::newRow("SteamID64 with blanks") << u"  76561198041830117 "_s << true << u"76561198041830117"_s;
        QTest::newRow("16 digits") << u"7656119804183011"_s << false << QString();
        // The right length is not enough: the number also has to lie where the ids of individual
        // accounts are.
        QTest::newRow("17 digits, not an individual account") << u"12345678901234567"_s << false << QString();
        QTest::newRow("profiles URL") << u"https://steamcommunity.com/profiles/76561198041830117/"_s << true
                                      << u"76561198041830117"_s;
        QTest::newRow("vanity URL without scheme") << u"steamcommunity.com/id/gaben"_s << true << u"gaben"_s;
        QTest::newRow("www host, http") << u"http://www.steamcommunity.com/id/some_one-1"_s << true << u"some_one-1"_s;
        // The host has to match as a whole. This one starts with the real name, so a check of the
        // beginning alone would let it through.
        QTest::newRow("other host") << u"https://steamcommunity.com.evil.test/id/gaben"_s << false << QString();
        QTest::newRow("look-alike host") << u"https://steamcommunity.co/id/gaben"_s << false << QString();
        // User names and ports in the address are refused even when the host itself is right.
        QTest::newRow("credentials in the URL") << u"https://me@steamcommunity.com/id/gaben"_s << false << QString();
        QTest::newRow("a port") << u"https://steamcommunity.com:8443/id/gaben"_s << false << QString();
        QTest::newRow("other scheme") << u"ftp://steamcommunity.com/id/gaben"_s << false << QString();
        QTest::newRow("javascript") << u"javascript:alert(1)//steamcommunity.com/id/x"_s << false << QString();
        QTest::newRow("no profile path") << u"https://steamcommunity.com/market"_s << false << QString();
        // The name after /id/ is checked as well, so dots and slashes cannot pass for one.
        QTest::newRow("vanity with a slash trick") << u"https://steamcommunity.com/id/../../x"_s << false << QString();
        // A /profiles/ address needs a full SteamID64, by the same rule as a bare number.
        QTest::newRow("profiles with a bad id") << u"https://steamcommunity.com/profiles/123"_s << false << QString();
        QTest::newRow("inner blank") << u"steamcommunity.com/id/ga ben"_s << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
    }
    void steamProfile()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const std::optional<SteamProfileRef> parsed = parseSteamProfile(text);
        QCOMPARE(parsed.has_value(), accepted);
        // For refused text there is no value to compare, which is why those rows leave the column
        // empty.
        if (parsed)
            QTEST(parsed->value, "value");
    }

    void externalLinksOnlyOverHttp_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << u"https://www.faceit.com/en/players/x"_s << true;
        QTest::newRow("http") << u"http://127.0.0.1:4000/stand-in"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("custom scheme") << u"steam://run/730"_s << false;
        // The scheme is right, but without a host there is nowhere to go, so this is refused too.
        QTest::newRow("no host") << u"https:///path"_s << false;
    }
    void externalLinksOnlyOverHttp()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        ModuleRig m;
        QCOMPARE(m.module->openExternal(url), opened);
        // Checked besides the return value: a refused address must not have reached the opener at
        // all.
        QCOMPARE(m.opened.size(), opened ? 1 : 0);
    }

    // ---- holders and their refresh -------------------------------------------------------------

    void rosterIsSharedRefreshedAndDropped()
    {
        ModuleRig m;
        // A minute is longer than the test takes, so the requests counted below come from opening
        // and refreshing, not from the timer.
        m.module->setRefreshIntervalMs(60000);
        // Held by pointer so that the test can end each watch at a chosen moment.
        auto first = std::make_unique<GameRoomWatch>(m.module.get());
        first->setServerId(u"s1"_s);
        auto second = std::make_unique<GameRoomWatch>(m.module.get());
        second->setServerId(u"s1"_s);
        // The same object, not an equal one: the module keeps one holder per server and hands it
        // to each watcher. That is why a single request serves both.
        QCOMPARE(first->roster(), second->roster());
        QTRY_COMPARE(first->roster()->status(), LoadStatus::data);
        QCOMPARE(m.rig.requestsTo(u"/servers/s1/game-room"_s), 1);
        QCOMPARE(first->roster()->players().size(), 1);
        QCOMPARE(first->roster()->linkedCount(), 1);
        // Looks among the linked players only, so u1 is not found although u1 belongs to the
        // server.
        QVERIFY(first->roster()->contains(u"u2"_s));
        QVERIFY(!first->roster()->contains(u"u1"_s));

        // A refetch keeps the last answer on screen until the new one arrives.
        m.rig.answers.remove(u"GET /api/servers/s1/game-room"_s);
        // With its scripted answer removed, this request stays pending, which holds the refetch
        // half-way for the checks that follow.
        first->refresh();
        QVERIFY(m.rig.waitForPending(1));
        QCOMPARE(first->roster()->status(), LoadStatus::data);
        QCOMPARE(first->roster()->players().size(), 1);
        // The new player is sent last although in_cs2 ranks above online. The check below finds u3
        // first, so the order is made on this side and not taken from the answer.
        m.rig.pending.takeFirst()->respond(200, json({{u"players"_s, QJsonArray{player(u"u2"_s, u"online"_s, 1),
                                                                                   player(u"u3"_s, u"in_cs2"_s, 2)}}}));
        QTRY_COMPARE(first->roster()->players().size(), 2);
        QCOMPARE(first->roster()->players()[0].toMap().value(u"userId"_s).toString(), u"u3"_s);

        // A failing refetch is shown as the error.
        m.rig.answers[u"GET /api/servers/s1/game-room"_s] = json({{u"message"_s, u"down"_s}});
        m.rig.statuses[u"GET /api/servers/s1/game-room"_s] = 500;
        // Refreshed through the second watcher and observed through the first, which works because
        // they share the holder.
        second->refresh();
        QTRY_COMPARE(first->roster()->status(), LoadStatus::error);

        // Nobody watching: the holder goes, and the next visit fetches again.
        first.reset();
        // One watcher is left, so the holder must still be there; it goes with the last one.
        QVERIFY(m.module->rosterIfHeld(u"s1"_s));
        second.reset();
        QVERIFY(!m.module->rosterIfHeld(u"s1"_s));
    }

    void periodicRefreshFetchesRosterAndSelectedPlayer()
    {
        ModuleRig m;
        m.module->setRefreshIntervalMs(40);
        GameRoomWatch watch(m.module.get());
        watch.setServerId(u"s1"_s);
        // The detail exists only while a player is selected.
        QVERIFY(!watch.detail());
        watch.setSelectedUserId(u"u2"_s);
        QVERIFY(watch.detail());
        QTRY_COMPARE(watch.detail()->status(), LoadStatus::data);
        QCOMPARE(watch.detail()->detail().value(u"userId"_s).toString(), u"u2"_s);
        // Three requests are the first load and two ticks, which shows that the timer repeats and
        // does not fire just once.
        QVERIFY(m.rig.waitForRequests(u"/servers/s1/game-room"_s, 3));
        QVERIFY(m.rig.waitForRequests(u"/servers/s1/game-room/players/u2"_s, 3));
        // Deselecting drops the detail: ticks fetch only the roster from then on.
        watch.setSelectedUserId(QString());
        QVERIFY(!watch.detail());
        QVERIFY(!m.module->playerIfHeld(u"s1"_s, u"u2"_s));
        // A detail request sent by the tick before may still be on its way to the server: count
        // from two roster ticks later, when it has arrived.
        QVERIFY(m.rig.waitForRequests(u"/servers/s1/game-room"_s, m.rig.requestsTo(u"/servers/s1/game-room"_s) + 2));
        // Counted only now that late arrivals are in. Three more roster ticks then have to pass
        // without this number changing.
        const int details = m.rig.requestsTo(u"/servers/s1/game-room/players/u2"_s);
        const int rosters = m.rig.requestsTo(u"/servers/s1/game-room"_s);
        QVERIFY(m.rig.waitForRequests(u"/servers/s1/game-room"_s, rosters + 3));
        QCOMPARE(m.rig.requestsTo(u"/servers/s1/game-room/players/u2"_s), details);
    }

    // ---- live activity -------------------------------------------------------------------------

    void activityFollowsEvents()
    {
        ModuleRig m;
        ServersNotifier servers(*m.rig.api);
        GameActivityNotifier activity(m.rig.realtime.get(), &servers);
        // Connected before rebuild(), which then joins the topics of the user and of the user's
        // servers.
        QVERIFY(m.rig.connect());
        activity.rebuild(u"u1"_s);
        // An event pushed before its topic is joined could be lost, so both joins are awaited
        // before the first push.
        QTRY_VERIFY(m.rig.joined(u"server:s1"_s) && m.rig.joined(u"user:u1"_s));
        QSignalSpy changed(&activity, &GameActivityNotifier::changed);

        m.rig.push(u"server:s1"_s, u"game_activity"_s, {{u"user_id"_s, u"u2"_s}, {u"game"_s, u"Counter-Strike 2"_s}});
        QTRY_COMPARE(activity.value().value(u"u2"_s), u"Counter-Strike 2"_s);
        // Ignored: another event, a payload without a user, the same game again.
        m.rig.push(u"server:s1"_s, u"presence_update"_s, {{u"user_id"_s, u"u3"_s}, {u"game"_s, u"Dota 2"_s}});
        m.rig.push(u"server:s1"_s, u"game_activity"_s, {{u"game"_s, u"Dota 2"_s}});
        m.rig.push(u"server:s1"_s, u"game_activity"_s, {{u"user_id"_s, u"u2"_s}, {u"game"_s, u"Counter-Strike 2"_s}});
        // Sent last on purpose. Once u4 shows up the three events before it have been handled, so
        // the counts below really show that they were ignored. It also covers the user's own topic
        // beside the server's.
        m.rig.push(u"user:u1"_s, u"game_activity"_s, {{u"user_id"_s, u"u4"_s}, {u"game"_s, u"Deadlock"_s}});
        QTRY_COMPARE(activity.value().value(u"u4"_s), u"Deadlock"_s);
        QCOMPARE(activity.value().size(), 2);
        // One signal for u2 and one for u4. Repeating the same game must not emit, or the screens
        // would redraw for nothing.
        QCOMPARE(changed.size(), 2);
        // The match ended: an empty game removes the entry.
        m.rig.push(u"server:s1"_s, u"game_activity"_s, {{u"user_id"_s, u"u2"_s}, {u"game"_s, u""_s}});
        QTRY_VERIFY(!activity.value().contains(u"u2"_s));
        // Signing out empties the map and leaves every topic.
        activity.rebuild(QString());
        // Checked without waiting: after sign-out nothing of the old user may remain for even one
        // turn of the event loop.
        QVERIFY(activity.value().isEmpty());
        QVERIFY(activity.topics().isEmpty());
    }

    // ---- the Steam link dialog -----------------------------------------------------------------

    void signInCompletedDuringPolling()
    {
        ModuleRig m;
        // Short enough for several polls within the test; the closing wait of 100 ms then covers
        // five intervals.
        m.module->setSteamPollIntervalMs(20);
        m.rig.answers[u"GET /api/steam/status"_s] = json({{u"connected"_s, false}});
        m.rig.answers[u"GET /api/steam/auth-url"_s] = json({{u"url"_s, u"https://steamcommunity.com/openid/login?x=1"_s}});
        SteamLinkFlow flow(m.module.get());
        // Asks for the current link state once; polling begins only with signIn().
        flow.start();
        QTRY_VERIFY(!flow.loading());
        QVERIFY(!flow.connected());
        flow.signIn();
        QTRY_VERIFY(flow.waiting());
        QCOMPARE(m.opened.size(), 1);
        QVERIFY(!flow.browserFailed());
        // One check comes from start() and the others from polling, so reaching four proves that
        // the poll repeats while the answer is still "not connected".
        QVERIFY(m.rig.waitForRequests(u"/steam/status"_s, 4));
        // Changing the scripted answer during the poll plays the part of the user finishing in the
        // browser; the next check finds it.
        m.rig.answers[u"GET /api/steam/status"_s] =
            json({{u"connected"_s, true}, {u"persona_name"_s, u"bob"_s}, {u"steam_id64"_s, u"76561198041830117"_s}});
        QTRY_VERIFY(flow.connected());
        QVERIFY(!flow.waiting());
        QVERIFY(!flow.polling());
        QCOMPARE(flow.linkedAs(), u"Linked as bob"_s);
        // The count must stand still from here, which shows that success stopped the timer and did
        // not merely hide the waiting state.
        const int checks = m.rig.requestsTo(u"/steam/status"_s);
        QTest::qWait(100);
        QCOMPARE(m.rig.requestsTo(u"/steam/status"_s), checks);
    }

    void signInTimesOutAndBrowserFailureIsShown()
    {
        ModuleRig m;
        m.browserOpens = false;
        // All ticks have to run out inside the 15 seconds allowed below, hence the very short
        // interval.
        m.module->setSteamPollIntervalMs(2);
        m.rig.answers[u"GET /api/steam/status"_s] = json({{u"connected"_s, false}});
        m.rig.answers[u"GET /api/steam/auth-url"_s] = json({{u"url"_s, u"http://127.0.0.1:1/login"_s}});
        SteamLinkFlow flow(m.module.get());
        flow.signIn();
        // A browser that does not open is not the end of the attempt: the address stays available
        // for the user to open by hand, and polling goes on until it times out.
        QTRY_VERIFY(flow.browserFailed());
        QCOMPARE(flow.signInUrl(), u"http://127.0.0.1:1/login"_s);
        QTRY_VERIFY_WITH_TIMEOUT(flow.timedOut(), 15000);
        QVERIFY(!flow.waiting());
        QCOMPARE(flow.ticks(), SteamLinkFlow::kMaxTicks);
        // The last tick ends the wait instead of checking once more.
        QTRY_COMPARE(m.rig.requestsTo(u"/steam/status"_s), SteamLinkFlow::kMaxTicks - 1);
    }

    void signInWithoutLinkOrServer()
    {
        ModuleRig m;
        // The request succeeds but its answer has no address. That has to end in a message and not
        // in waiting, and the browser must not be called.
        m.rig.answers[u"GET /api/steam/auth-url"_s] = json({});
        SteamLinkFlow flow(m.module.get());
        flow.signIn();
        QTRY_COMPARE(flow.error(), u"The server did not return a sign-in link."_s);
        QVERIFY(!flow.waiting());
        QVERIFY(m.opened.isEmpty());
    }

    void pastedLinkIsCheckedBeforeSending_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("posts");
        QTest::addColumn<bool>("refused");
        // Blank text is neither sent nor refused: linkProfile() returns true and sets no error.
        QTest::newRow("blank does nothing") << u"   "_s << 0 << false;
        QTest::newRow("not a Steam link") << u"https://evil.test/id/x"_s << 0 << true;
        QTest::newRow("a profile link") << u" https://steamcommunity.com/id/bob "_s << 1 << false;
    }
    void pastedLinkIsCheckedBeforeSending()
    {
        QFETCH(QString, text);
        QFETCH(int, posts);
        QFETCH(bool, refused);
        ModuleRig m;
        m.rig.answers[u"POST /api/steam/link"_s] = json({{u"ok"_s, true}});
        m.rig.answers[u"GET /api/steam/status"_s] = json({{u"connected"_s, true}});
        SteamLinkFlow flow(m.module.get());
        // The verdict is there on return, before any request is answered, so a refused text can be
        // marked at once.
        QCOMPARE(flow.linkProfile(text), !refused);
        QCOMPARE(!flow.error().isEmpty(), refused);
        if (posts > 0) {
            // After the link is accepted the flow asks for the status again, and that answer is
            // what makes it connected.
            QTRY_VERIFY(flow.connected());
            QVERIFY(!flow.busy());
        } else {
            // Nothing is expected to happen, so a request sent by mistake gets time to arrive
            // before the count.
            QTest::qWait(50);
        }
        QCOMPARE(m.rig.requestsTo(u"/steam/link"_s), posts);
    }

    // ---- the live tracking config --------------------------------------------------------------

    void configGoesIntoTheGamesFolder()
    {
        // Stands in for the user's home folder and is deleted with everything in it when the test
        // ends.
        QTemporaryDir home;
        // Steam itself in ~/.local/share/Steam, the game in a second library that its list names.
        const QString steam = home.filePath(u".local/share/Steam"_s);
        // The blank in the folder name is deliberate: the path has to survive being read from the
        // quoted list.
        const QString library = home.filePath(u"games/Steam Library"_s);
        const QString cfg = library + u"/steamapps/common/Counter-Strike Global Offensive/game/csgo/cfg"_s;
        QVERIFY(QDir().mkpath(steam + u"/steamapps"_s));
        QVERIFY(QDir().mkpath(cfg));
        QFile vdf(steam + u"/steamapps/libraryfolders.vdf"_s);
        QVERIFY(vdf.open(QIODevice::WriteOnly));
        // Steam's own key and value text format, with one numbered block per library and its
        // folder under "path".
        vdf.write(QStringLiteral("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"%1\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t}\n}\n")
                      .arg(steam, library).toUtf8());
        // Closed before the search starts, so the buffered text is on disk when the list is read.
        vdf.close();

        const QStringList libraries = steamLibraries(home.path());
        QCOMPARE(libraries.size(), 2);
        // Compared as canonical paths because the temporary folder may itself be reached through a
        // symbolic link.
        QCOMPARE(cs2ConfigFolder(libraries), QFileInfo(cfg).canonicalFilePath());
        // A home without Steam gives an empty path and no error.
        QVERIFY(cs2ConfigFolder(steamLibraries(home.filePath(u"nobody"_s))).isEmpty());

        ModuleRig m;
        // Points the module at the temporary home, so the test neither finds nor changes a real
        // installation. It has to be set before the flow looks for the game.
        m.module->setHomeFolder(home.path());
        m.rig.answers[u"POST /api/steam/gsi/setup"_s] =
            json({{u"filename"_s, u"gamestate_integration_ostrel_ab12.cfg"_s}, {u"config"_s, u"\"Ostrel\"\n{}\n"_s}});
        GsiSetupFlow flow(m.module.get());
        // Fetches the config and finds the game folder; writing is left to the separate call
        // further down.
        flow.run(u"c1"_s);
        QTRY_VERIFY(!flow.loading());
        QCOMPARE(flow.gameFolder(), QFileInfo(cfg).canonicalFilePath());
        flow.writeToGame();
        QCOMPARE(flow.writtenPath(), QFileInfo(cfg).canonicalFilePath() + u"/gamestate_integration_ostrel_ab12.cfg"_s);
        QFile written(flow.writtenPath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The content has to arrive byte for byte, including the line breaks.
        QCOMPARE(written.readAll(), QByteArray("\"Ostrel\"\n{}\n"));

        // A name from the server never leaves the folder.
        QVERIFY(writeGameStateConfig(cfg, u"../../autoexec.cfg"_s, u"x"_s).isEmpty());
        // This name has the expected beginning and ending but a path in between, so checking those
        // two alone would not be enough.
        QVERIFY(writeGameStateConfig(cfg, u"gamestate_integration_/../x.cfg"_s, u"x"_s).isEmpty());
        // No path here, but the name lacks the expected beginning. Writing it would replace a file
        // that the game reads for other purposes.
        QVERIFY(writeGameStateConfig(cfg, u"autoexec.cfg"_s, u"x"_s).isEmpty());
        QVERIFY(!QFile::exists(cfg + u"/autoexec.cfg"_s));
    }

    void setupFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("needsLink");
        // A conflict means that there is no linked account yet, which the user can solve, so it is
        // reported apart from an ordinary server error.
        QTest::newRow("not linked") << 409 << QByteArray("{\"error\":\"Link your Steam account first\"}") << true;
        QTest::newRow("server error") << 500 << QByteArray("{}") << false;
    }
    void setupFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ModuleRig m;
        // The body is used as it stands, while the status code comes from the second map under the
        // same key; without an entry there the answer counts as a success.
        m.rig.answers[u"POST /api/steam/gsi/setup"_s] = body;
        m.rig.statuses[u"POST /api/steam/gsi/setup"_s] = status;
        GsiSetupFlow flow(m.module.get());
        flow.run(u"c1"_s);
        QTRY_VERIFY(!flow.loading());
        // Both kinds of failure leave a message; only the first also asks for a link.
        QVERIFY(!flow.error().isEmpty());
        QTEST(flow.needsLink(), "needsLink");
        // Without a config, copying does nothing.
        flow.copy();
        QVERIFY(!flow.copied());
    }
};

QTEST_MAIN(TestGameRoomModule)
#include "tst_game_room_module.moc"

/*
 * Builds the maps and lists that the game room's views draw. playerDetail assembles the detail
 * pane from one helper per section, playerRow builds the shorter roster entry, and both go through
 * the same badge builders, so a rank looks alike in either place. Missing values stay empty
 * optionals until the last step, where the formatters turn them into a dash. Where several
 * services offer the same figure, a fixed order of preference picks one. Nothing is stored between
 * calls, and the current time is passed in.
 */
#include "features/gameroom/domain/game_room_view_data.h"

#include "features/gameroom/domain/game_room_rules.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using GameRoomRules::fmt;

namespace GameRoomViewData {

namespace {

const QString kCs2 = u"Counter-Strike 2"_s;

// Keeps a missing count missing, so that fmt prints a dash for it and not a 0.
std::optional<double> toDouble(std::optional<int> value)
{
    if (!value)
        return std::nullopt;
    return double(*value);
}

// A missing text becomes an empty string, so the view gets a string in either case.
QString textOf(const std::optional<QString> &value) { return value.value_or(QString()); }

// The source says where the value came from. The role colours the value and is passed only where
// the figure is judged good or bad, as for the win rate.
QVariantMap tile(const QString &label, const QString &value, const QString &source,
                 const QString &role = u"text"_s)
{
    return {{u"label"_s, label}, {u"value"_s, value}, {u"source"_s, source}, {u"role"_s, role}};
}

QVariantMap pill(const QString &text, const QString &role) { return {{u"text"_s, text}, {u"role"_s, role}}; }

// The plural is made by adding "s", so the unit has to be a regular noun in the singular: 5 and
// "minute" give "5 minutes ago".
QString plural(qint64 n, const QString &unit)
{
    return n == 1 ? u"1 %1 ago"_s.arg(unit) : u"%1 %2s ago"_s.arg(n).arg(unit);
}

// The values of a sparkline, oldest first, from a list that is newest first.
QVariantList oldestFirst(const QList<double> &newestFirst)
{
    // sparklinePoints puts index 0 at the left edge, so without this reversal time would run from
    // right to left.
    QVariantList values;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        values << *it;
    return values;
}

// Fills each rank from the first record that has it. Premier and the Leetify rating come from the
// player record before the Leetify profile, while FACEIT values come from the full profile before
// the player's badge.
QVariantMap rankStrip(const GameRoomPlayerDetail &detail)
{
    const GameRoomPlayer &player = detail.player;
    const std::optional<LeetifyProfile> &leetify = detail.leetify;
    const std::optional<FaceitProfile> &faceit = detail.faceit;
    std::optional<int> premier = player.premier;
    if (!premier && leetify)
        premier = leetify->premier;
    std::optional<int> level = faceit ? faceit->level : std::nullopt;
    std::optional<int> elo = faceit ? faceit->elo : std::nullopt;
    // Level and elo fall back separately, so a profile that has a level but no elo keeps its level
    // and takes only the elo from the badge.
    if (!level && player.faceit)
        level = player.faceit->level;
    if (!elo && player.faceit)
        elo = player.faceit->elo;
    // The badge's own origin counts only when there is no FACEIT profile. faceitBadge words its
    // caption by it.
    const QString via = faceit ? u"faceit"_s : (player.faceit ? player.faceit->via : u"faceit"_s);
    std::optional<double> rating = player.leetifyRating;
    if (!rating && leetify)
        rating = leetify->leetifyRating;
    // One text per map that has a rank, such as "Nuke 12" for "de_nuke" at 12. Maps without a rank
    // are left out, so the list may be empty even with a profile.
    QStringList mapRanks;
    if (leetify)
        for (const CompetitiveRank &rank : leetify->competitive)
            if (rank.rank)
                mapRanks << GameRoomRules::prettyMapName(rank.mapName) + u" "_s + QString::number(*rank.rank);
    return {{u"premier"_s, premierBadge(premier)},
            {u"faceit"_s, faceitBadge(level, elo, via)},
            {u"leetify"_s, leetifyChip(rating)},
            {u"wingman"_s, leetify && leetify->wingman ? QString::number(*leetify->wingman) : QString()},
            {u"mapRanks"_s, mapRanks}};
}

QVariantMap overview(const GameRoomPlayerDetail &detail)
{
    const Headline &headline = detail.player.headline;
    const std::optional<FaceitProfile> &faceit = detail.faceit;
    // Null covers both a missing profile and a profile without lifetime figures, so the code below
    // needs one test. It points into `detail` and must not outlive it.
    const FaceitLifetime *lifetime = faceit && faceit->lifetime ? &*faceit->lifetime : nullptr;
    const std::optional<double> adr = faceit ? faceit->adr() : std::nullopt;

    // The first service with a count wins: FACEIT, then Leetify, then Steam. The source is set
    // together with the number so that the tile names the service it came from. The test is for
    // presence, so a known count of 0 is shown and does not fall through to the next service.
    QString matches = u"—"_s;
    QString matchesSource = u"none"_s;
    if (lifetime && lifetime->matches) {
        matches = fmt(double(*lifetime->matches));
        matchesSource = u"faceit"_s;
    } else if (detail.leetify && detail.leetify->totalMatches) {
        matches = fmt(double(*detail.leetify->totalMatches));
        matchesSource = u"leetify"_s;
    } else if (detail.steam && detail.steam->matchesPlayed) {
        matches = fmt(double(*detail.steam->matchesPlayed));
        matchesSource = u"steam"_s;
    }

    // The list order is the order of the tiles. The streak joins two values that may each be
    // missing: a current streak of 3 with no known best reads "3 / —".
    const QVariantList tiles{
        tile(u"K/D"_s, fmt(headline.kd, 2), headline.kdSource),
        tile(u"Headshot %"_s, fmt(headline.hsPct, 0, u"%"_s), headline.hsSource),
        tile(u"Win rate"_s, fmt(headline.winratePct, 0, u"%"_s), headline.winrateSource,
             GameRoomRules::winrateColor(headline.winratePct)),
        tile(u"ADR"_s, fmt(adr, 0), adr ? u"faceit"_s : u"none"_s),
        tile(u"Matches"_s, matches, matchesSource),
        lifetime ? tile(u"Streak"_s, fmt(toDouble(lifetime->currentStreak)) + u" / "_s + fmt(toDouble(lifetime->longestStreak)),
                        u"faceit · now / best"_s)
                 : tile(u"Streak"_s, u"—"_s, u"none"_s),
    };
    // Stays empty without lifetime figures, but the key is still there for the view.
    QVariantList results;
    if (lifetime)
        for (bool win : lifetime->recentResults)
            results << win;
    return {{u"tiles"_s, tiles}, {u"recentResults"_s, results}};
}

QVariantMap skills(const GameRoomPlayerDetail &detail)
{
    // The reason and the flag are set before the early return, so the view can explain an absent
    // profile. "bars" and "keyValues" exist only when there is one.
    QVariantMap section{{u"reason"_s, detail.player.sources.leetifyReason().value_or(QString())},
                        {u"hasProfile"_s, detail.leetify.has_value()}};
    if (!detail.leetify)
        return section;
    const LeetifyProfile &leetify = *detail.leetify;
    QVariantList bars;
    // The text shows the value as it is, while the bar's length is held between 0 and 1: 120 reads
    // "120" with a full bar, and 45 fills 0.45 of it. A missing value gives a dash and an empty
    // bar.
    const auto bar = [&bars](const QString &label, std::optional<double> value) {
        const double fraction = value ? std::clamp(*value / 100.0, 0.0, 1.0) : 0.0;
        bars << QVariantMap{{u"label"_s, label}, {u"value"_s, fmt(value)}, {u"fraction"_s, fraction}};
    };
    bar(u"Aim"_s, leetify.aim);
    bar(u"Positioning"_s, leetify.positioning);
    bar(u"Utility"_s, leetify.utility);

    struct Row {
        QString label;
        QString key;
        int decimals;
        QString suffix;
    };
    // Built once, on the first call, and shown in this order. The key is what the profile's stat()
    // is asked for, so changing one changes which figure the row shows; the label is free to
    // change.
    static const QList<Row> rows{
        {u"Reaction time"_s, u"reaction_time_ms"_s, 0, u" ms"_s},
        {u"Crosshair placement"_s, u"preaim"_s, 1, u"°"_s},
        {u"Spray accuracy"_s, u"spray_accuracy"_s, 0, u"%"_s},
        {u"Counter-strafing"_s, u"counter_strafing_good_shots_ratio"_s, 0, u"%"_s},
        {u"Accuracy (enemy spotted)"_s, u"accuracy_enemy_spotted"_s, 0, u"%"_s},
        {u"Trade kill success"_s, u"trade_kills_success_percentage"_s, 0, u"%"_s},
        {u"Traded deaths"_s, u"traded_deaths_success_percentage"_s, 0, u"%"_s},
        {u"Enemies flashed / flash"_s, u"flashbang_hit_foe_per_flashbang"_s, 2, QString()},
        {u"Flash → kill"_s, u"flashbang_leading_to_kill"_s, 0, u"%"_s},
        {u"HE damage / nade"_s, u"he_foes_damage_avg"_s, 1, QString()},
    };
    QVariantList values;
    // Each row is listed even when its figure is missing, so the table keeps its shape and shows a
    // dash there.
    for (const Row &row : rows)
        values << QVariantMap{{u"label"_s, row.label}, {u"value"_s, fmt(leetify.stat(row.key), row.decimals, row.suffix)}};
    section[u"bars"_s] = bars;
    section[u"keyValues"_s] = values;
    return section;
}

QVariantMap maps(const GameRoomPlayerDetail &detail)
{
    const std::optional<FaceitProfile> &faceit = detail.faceit;
    // The reason is looked for from specific to general: what the player's sources say, then a
    // stats status other than "ok", then a plain sentence when there are no maps. Each step runs
    // only while the reason is still empty. A reason does not suppress the rows, so both can be
    // present.
    QString reason = detail.player.sources.faceitReason().value_or(QString());
    if (reason.isEmpty() && faceit && faceit->statsStatus != u"ok"_s)
        reason = explain(u"FACEIT"_s, faceit->statsStatus).value_or(QString());
    if (reason.isEmpty() && (!faceit || faceit->maps.isEmpty()))
        reason = u"No map data yet."_s;
    QVariantList rows;
    if (faceit) {
        // Takes at most the first eight maps in the order the profile holds them. With fewer,
        // mid() returns those there are.
        for (const FaceitMapStats &map : faceit->maps.mid(0, 8)) {
            rows << QVariantMap{{u"map"_s, GameRoomRules::prettyMapName(map.map)},
                                {u"matches"_s, fmt(toDouble(map.matches))},
                                {u"winrate"_s, fmt(map.winratePct, 0, u"%"_s)},
                                {u"winrateRole"_s, GameRoomRules::winrateColor(map.winratePct)},
                                {u"kd"_s, fmt(map.avgKd, 2)},
                                {u"kills"_s, fmt(map.avgKills, 1)},
                                {u"hs"_s, fmt(map.avgHsPct, 0, u"%"_s)}};
        }
    }
    return {{u"reason"_s, reason}, {u"rows"_s, rows}};
}

// Shows the matches of one service only: FACEIT when it has any, else Leetify, else a reason.
// "kind" tells the view which it got, and it has to look there first because the rows of the two
// services carry different keys.
QVariantMap recentMatches(const GameRoomPlayerDetail &detail, const QDateTime &now)
{
    const std::optional<FaceitProfile> &faceit = detail.faceit;
    const std::optional<LeetifyProfile> &leetify = detail.leetify;
    if (faceit && !faceit->matches.isEmpty()) {
        QList<double> kds;
        QVariantList rows;
        for (const FaceitMatch &match : faceit->matches) {
            // Matches without a K/D still get a row but no point in the sparkline, so the two
            // counts can differ: 20 matches of which 18 have a K/D give "20 matches" and "K/D over
            // the last 18".
            if (match.kd)
                kds << *match.kd;
            rows << QVariantMap{
                {u"map"_s, GameRoomRules::prettyMapName(match.map)},
                {u"score"_s, match.score.value_or(u"—"_s)},
                {u"resultRole"_s, GameRoomRules::resultColor(match.result)},
                {u"result"_s, textOf(match.result)},
                {u"kda"_s, fmt(toDouble(match.kills)) + u" / "_s + fmt(toDouble(match.deaths)) + u" / "_s
                               + fmt(toDouble(match.assists))},
                {u"adr"_s, fmt(match.adr, 0)},
                {u"hs"_s, fmt(match.hsPct, 0, u"%"_s)},
                {u"kd"_s, fmt(match.kd, 2)},
                {u"mode"_s, textOf(match.gameMode)},
                {u"time"_s, relativeTime(now, match.startedAt)},
                {u"url"_s, textOf(match.faceitUrl)}};
        }
        // Caption and sparkline need two values, the same minimum sparklinePoints has, so a
        // caption never stands over an empty graph. The baseline of 1.0 marks as many kills as
        // deaths.
        return {{u"kind"_s, u"faceit"_s},
                {u"title"_s, u"Recent matches · FACEIT"_s},
                {u"count"_s, u"%1 matches"_s.arg(faceit->matches.size())},
                {u"caption"_s, kds.size() >= 2 ? u"K/D over the last %1"_s.arg(kds.size()) : QString()},
                {u"spark"_s, kds.size() >= 2 ? oldestFirst(kds) : QVariantList()},
                {u"baseline"_s, 1.0},
                {u"rows"_s, rows}};
    }
    if (leetify && !leetify->recentMatches.isEmpty()) {
        QList<double> ratings;
        QVariantList rows;
        for (const LeetifyMatch &match : leetify->recentMatches) {
            if (match.leetifyRating)
                ratings << *match.leetifyRating;
            // A match rating is multiplied by 100 for the text, so 0.05 reads "+5.00". The
            // sparkline keeps the unscaled values; its baseline is 0, which is the same in both
            // scales.
            const std::optional<double> shown =
                match.leetifyRating ? std::optional<double>(*match.leetifyRating * 100) : std::nullopt;
            // Half a score would mislead, so both sides must be known; otherwise a dash stands for
            // the whole.
            const QString score = match.teamScore && match.opponentScore
                                      ? u"%1 : %2"_s.arg(*match.teamScore).arg(*match.opponentScore)
                                      : u"—"_s;
            rows << QVariantMap{{u"map"_s, GameRoomRules::prettyMapName(match.mapName)},
                                {u"score"_s, score},
                                {u"resultRole"_s, GameRoomRules::resultColor(match.outcome)},
                                {u"result"_s, textOf(match.outcome)},
                                {u"rating"_s, GameRoomRules::leetifyRatingText(shown)},
                                {u"reaction"_s, fmt(match.reactionTimeMs, 0, u"ms"_s)},
                                {u"hsAcc"_s, fmt(match.accuracyHead, 0, u"%"_s)},
                                {u"source"_s, textOf(match.dataSource)},
                                {u"time"_s, relativeTime(now, match.finishedAt)}};
        }
        return {{u"kind"_s, u"leetify"_s},
                {u"title"_s, u"Recent matches · Leetify"_s},
                {u"count"_s, u"%1 matches"_s.arg(leetify->recentMatches.size())},
                {u"caption"_s, ratings.size() >= 2 ? u"Leetify rating over the last %1"_s.arg(ratings.size()) : QString()},
                {u"spark"_s, ratings.size() >= 2 ? oldestFirst(ratings) : QVariantList()},
                {u"baseline"_s, 0.0},
                {u"rows"_s, rows}};
    }
    // With no matches from either service, the first explanation found is used: the FACEIT source,
    // the status of its match list, the Leetify source, then the general sentence. explain() may
    // return nothing, in which case the search goes on.
    std::optional<QString> reason = detail.player.sources.faceitReason();
    if (!reason && faceit && faceit->matchesStatus != u"ok"_s)
        reason = explain(u"FACEIT"_s, faceit->matchesStatus);
    if (!reason)
        reason = detail.player.sources.leetifyReason();
    return {{u"kind"_s, u"none"_s},
            {u"title"_s, u"Recent matches"_s},
            {u"reason"_s, reason.value_or(u"No recent matches yet."_s)},
            {u"rows"_s, QVariantList()}};
}

QVariantMap steamSection(const GameRoomPlayerDetail &detail)
{
    // A Steam record is shown even if all its figures are missing. Without one, the section
    // appears only when there is a reason to give and is hidden otherwise.
    if (detail.steam) {
        const SteamLifetime &steam = *detail.steam;
        const QVariantList tiles{
            tile(u"K/D"_s, fmt(steam.kd, 2), QString()),
            tile(u"HS %"_s, fmt(steam.headshotPct, 0, u"%"_s), QString()),
            tile(u"Accuracy"_s, fmt(steam.accuracyPct, 0, u"%"_s), QString()),
            tile(u"Matches"_s, fmt(toDouble(steam.matchesPlayed)), QString()),
            tile(u"Win %"_s, fmt(steam.matchWinratePct, 0, u"%"_s), QString()),
            tile(u"Hours"_s, fmt(toDouble(steam.hoursPlayed)), QString()),
        };
        return {{u"shown"_s, true}, {u"title"_s, u"Steam lifetime · legacy CS:GO-era counters"_s},
                {u"reason"_s, QString()}, {u"tiles"_s, tiles}};
    }
    const std::optional<QString> reason = detail.player.sources.steamReason();
    return {{u"shown"_s, reason.has_value()}, {u"title"_s, u"Steam lifetime"_s},
            {u"reason"_s, reason.value_or(QString())}, {u"tiles"_s, QVariantList()}};
}

} // namespace

QVariantMap statusPill(const QString &status, const std::optional<QString> &game, const QString &liveGame, bool hero)
{
    // The live game outranks the stored status: a player stored as "offline" whose live game is
    // Counter-Strike 2 still reads "In CS2". The name has to match exactly.
    if (status == u"in_cs2"_s || liveGame == kCs2)
        return pill(u"In CS2"_s, u"statusOnline"_s);
    // Only a missing name gets the general wording. A name that is set but empty would be shown as
    // an empty pill, which is why rowPill turns it into a missing one first.
    if (status == u"in_game"_s)
        return pill(game.value_or(hero ? u"In a game"_s : u"In game"_s), u"accent"_s);
    // A roster row gets no pill for these two states and ends at the empty map below, like an
    // unknown status.
    if (hero && status == u"online"_s)
        return pill(u"Online"_s, u"statusOnline"_s);
    if (hero && status == u"offline"_s)
        return pill(u"Offline"_s, u"textMuted"_s);
    return {};
}

int presenceDot(const QString &status)
{
    if (status == u"in_cs2"_s || status == u"in_game"_s || status == u"online"_s)
        return 1;
    if (status == u"offline"_s)
        return 0;
    // An unknown status gets no dot, since showing it as offline would claim something not known.
    return -1;
}

QVariantMap premierBadge(std::optional<int> rating)
{
    // Without a rating the map has no "thousands", "rest" or "color", so the view must check
    // "present" before it reads them.
    if (!rating)
        return {{u"present"_s, false}, {u"text"_s, u"—"_s}};
    const int value = *rating;
    // The number is split at the thousands so that the parts can be drawn apart. The rest is
    // padded to three digits: 5007 becomes "5," and "007", where plain digits would read "5,7". A
    // rating below 1000 keeps a leading zero, so 950 reads "0,950".
    return {{u"present"_s, true},
            {u"thousands"_s, QString::number(value / 1000) + u","_s},
            {u"rest"_s, u"%1"_s.arg(std::abs(value % 1000), 3, 10, QChar(u'0'))},
            {u"text"_s, QString::number(value / 1000) + u","_s + u"%1"_s.arg(std::abs(value % 1000), 3, 10, QChar(u'0'))},
            {u"color"_s, GameRoomRules::premierColor(value)}};
}

QVariantMap faceitBadge(std::optional<int> level, std::optional<int> elo, const QString &via)
{
    const std::optional<QColor> color = GameRoomRules::faceitLevelColor(level);
    // The level alone decides "present"; an elo without a level still fills "eloText". The colour
    // is wrapped in a QVariant because it is either a QColor or an empty string, and both branches
    // need one type.
    return {{u"present"_s, level.has_value()},
            {u"levelText"_s, level ? QString::number(*level) : u"–"_s},
            {u"color"_s, color ? QVariant(*color) : QVariant(QString())},
            {u"eloText"_s, elo ? QString::number(*elo) : u"—"_s},
            {u"caption"_s, via == u"leetify"_s ? u"FACEIT · VIA LEETIFY"_s : u"FACEIT ELO"_s}};
}

QVariantMap leetifyChip(std::optional<double> rating)
{
    return {{u"text"_s, GameRoomRules::leetifyRatingText(rating)}, {u"role"_s, GameRoomRules::leetifyRatingColor(rating)}};
}

QVariantMap playerRow(const GameRoomPlayer &player)
{
    // Without a badge, level and elo are passed on as missing and the origin as "faceit", so the
    // row still gets a complete map with dashes and the usual caption.
    const std::optional<FaceitBadge> &faceit = player.faceit;
    return {{u"userId"_s, player.userId},
            {u"shownName"_s, player.shownName()},
            {u"username"_s, player.username},
            {u"avatarUrl"_s, textOf(player.avatarUrl)},
            {u"status"_s, player.status},
            {u"game"_s, player.game ? QVariant(*player.game) : QVariant()},
            {u"dot"_s, presenceDot(player.status)},
            {u"premier"_s, premierBadge(player.premier)},
            {u"faceit"_s, faceitBadge(faceit ? faceit->level : std::nullopt, faceit ? faceit->elo : std::nullopt,
                                      faceit ? faceit->via : u"faceit"_s)},
            {u"leetify"_s, leetifyChip(player.leetifyRating)},
            {u"kd"_s, fmt(player.headline.kd, 2)},
            {u"hs"_s, fmt(player.headline.hsPct, 0, u"%"_s)},
            {u"win"_s, fmt(player.headline.winratePct, 0, u"%"_s)}};
}

QString relativeTime(const QDateTime &now, const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return {};
    // A time later than `now`, as when two clocks disagree, counts as 0 seconds and reads "just
    // now".
    const qint64 seconds = std::max<qint64>(0, time->secsTo(now));
    // Each step covers what the ones before left over, so the order must stay ascending. The
    // divisions round down: 3599 seconds are "59 minutes ago" and 3600 are "1 hour ago". A month
    // is 30 days and a year 365, so 364 days still read "12 months ago".
    if (seconds < 60)
        return u"just now"_s;
    if (seconds < 3600)
        return plural(seconds / 60, u"minute"_s);
    if (seconds < 86400)
        return plural(seconds / 3600, u"hour"_s);
    if (seconds < 30 * 86400)
        return plural(seconds / 86400, u"day"_s);
    if (seconds < 365 * 86400)
        return plural(seconds / (30 * 86400), u"month"_s);
    return plural(seconds / (365 * 86400), u"year"_s);
}

QVariantMap playerDetail(const GameRoomPlayerDetail &detail, const QDateTime &now, const QString &reputationDomain)
{
    const GameRoomPlayer &player = detail.player;
    QVariantList links;
    // An address that is missing adds no entry, so the list holds just the links that can be
    // opened, in the order of the calls below.
    const auto link = [&links](const QString &label, const std::optional<QString> &url) {
        if (url)
            links << QVariantMap{{u"label"_s, label}, {u"url"_s, *url}};
    };
    link(u"Steam"_s, player.profileUrl);
    link(u"Leetify"_s, player.leetifyUrl);
    link(u"FACEIT"_s, player.faceitUrl);
    link(reputationDomain, player.csrepUrl);
    // The pill is worded for the hero and gets no live game, so it follows the stored status
    // alone.
    return {{u"userId"_s, player.userId},
            {u"shownName"_s, player.shownName()},
            {u"username"_s, player.username},
            {u"avatarUrl"_s, textOf(player.avatarUrl)},
            {u"dot"_s, presenceDot(player.status)},
            {u"pill"_s, statusPill(player.status, player.game, QString(), true)},
            {u"links"_s, links},
            {u"ranks"_s, rankStrip(detail)},
            {u"overview"_s, overview(detail)},
            {u"skills"_s, skills(detail)},
            {u"maps"_s, maps(detail)},
            {u"recent"_s, recentMatches(detail, now)},
            {u"steam"_s, steamSection(detail)},
            {u"footnote"_s, u"Ratings and skills by Leetify. Matches and levels by FACEIT. Reputation on %1."_s
                                .arg(reputationDomain)}};
}

QList<QPointF> sparklinePoints(const QList<double> &values, double width, double height, double baseline,
                               double *baselineY)
{
    // One value gives no line, and the division by n - 1 below needs at least two. `baselineY` is
    // left untouched in this case.
    if (values.size() < 2)
        return {};
    double lo = *std::min_element(values.cbegin(), values.cend());
    double hi = *std::max_element(values.cbegin(), values.cend());
    // The baseline joins the range so that it is inside the box even when all values lie on one
    // side of it.
    lo = std::min(lo, baseline);
    hi = std::max(hi, baseline);
    double range = hi - lo;
    // If all values equal the baseline there is no range to divide by. With 1 in its place they
    // form a flat line at the lower inset.
    if (range == 0 || std::abs(range) < 1e-9)
        range = 1;
    // Leaves 3 units free on each side, so the line is not cut off at the edges.
    const double w = width - 6;
    const double h = height - 6;
    // Screen y grows downwards, so the highest value gets the smallest y. In a box of 106 by 26,
    // the values 1 and 2 with baseline 1 give the points (3, 23) and (103, 3), and the baseline
    // lies at 23.
    const auto yOf = [&](double value) { return 3 + h - h * (value - lo) / range; };
    QList<QPointF> points;
    const qsizetype n = values.size();
    for (qsizetype i = 0; i < n; ++i)
        points << QPointF(3 + w * double(i) / double(n - 1), yOf(values[i]));
    if (baselineY)
        *baselineY = yOf(baseline);
    return points;
}

} // namespace GameRoomViewData

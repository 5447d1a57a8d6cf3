/*
 * Turns the game room's JSON answers into typed records. GameRoomRoster and GameRoomPlayerDetail
 * are the outer shapes; nested and nestedList hand each inner object to that record's own
 * fromJson. Single values pass through the shared JSON readers, so most fields end up as a value,
 * as none or as their preset default. Beyond copying fields, the code orders the roster, chooses
 * between alternative keys, words why a service has no data and averages match figures when no
 * ready one came.
 */
#include "features/gameroom/domain/game_room_models.h"

#include "features/gameroom/domain/json_helpers.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace GameRoomJson;

namespace {

// Reads a nested record through its own fromJson; a missing or non-object value gives none.
template <typename R>
std::optional<R> nested(const QJsonObject &json, const QString &key)
{
    // Whether there is a record hangs on asMap alone: once it yields an object, a record is
    // returned however few of its keys are filled, because fromJson has no way to refuse.
    const std::optional<QJsonObject> object = asMap(json.value(key));
    if (!object)
        return std::nullopt;
    return R::fromJson(*object);
}

template <typename R>
QList<R> nestedList(const QJsonObject &json, const QString &key)
{
    // The records keep the order in which asMapList returns the objects. When it returns none, the
    // caller gets an empty list and has no optional to test.
    QList<R> records;
    const QList<QJsonObject> objects = asMapList(json.value(key));
    records.reserve(objects.size());
    for (const QJsonObject &object : objects)
        records << R::fromJson(object);
    return records;
}

// Lower ranks come first in the roster. A status not named here, an unknown word or an empty text
// included, gets 3 and goes to the end together with the offline players.
int statusRank(const QString &status)
{
    if (status == "in_cs2"_L1)
        return 0;
    if (status == "in_game"_L1)
        return 1;
    if (status == "online"_L1)
        return 2;
    return 3;
}

} // namespace

SourcesAvailable SourcesAvailable::fromJson(const QJsonObject &json)
{
    // Starting from a default-built record lets value_or fall back to the field's own initial
    // value, so the defaults are set in one place, the struct. An explicit false from the server
    // still replaces a default.
    SourcesAvailable sources;
    sources.steam = asBool(json.value(u"steam"_s)).value_or(sources.steam);
    sources.leetify = asBool(json.value(u"leetify"_s)).value_or(sources.leetify);
    sources.faceit = asBool(json.value(u"faceit"_s)).value_or(sources.faceit);
    return sources;
}

FaceitBadge FaceitBadge::fromJson(const QJsonObject &json)
{
    FaceitBadge badge;
    badge.level = asInt(json.value(u"level"_s));
    badge.elo = asInt(json.value(u"elo"_s));
    badge.via = textOr(json.value(u"via"_s), badge.via);
    badge.nickname = asText(json.value(u"nickname"_s));
    return badge;
}

Headline Headline::fromJson(const QJsonObject &json)
{
    Headline headline;
    // Each figure is read apart from the name of its source, so a source text alone does not prove
    // that a number arrived.
    headline.kd = asDouble(json.value(u"kd"_s));
    headline.kdSource = textOr(json.value(u"kd_source"_s), headline.kdSource);
    headline.hsPct = asDouble(json.value(u"hs_pct"_s));
    headline.hsSource = textOr(json.value(u"hs_source"_s), headline.hsSource);
    headline.winratePct = asDouble(json.value(u"winrate_pct"_s));
    headline.winrateSource = textOr(json.value(u"winrate_source"_s), headline.winrateSource);
    return headline;
}

// Words for the user why a service shows no data, and gives none when it answered "ok". The tests
// go from known status words to a catch-all, so a word added on the server later still gets a
// sentence. For the source "Leetify", "not_found" becomes "Not on Leetify yet." and "no_key"
// becomes "Leetify is not configured on this server."
std::optional<QString> explain(const QString &source, const QString &status)
{
    if (status == "ok"_L1)
        return std::nullopt;
    // Every service reads the player through the Steam profile, so a private one blocks them all.
    if (status == "private"_L1)
        return u"Steam profile is private."_s;
    if (status == "not_found"_L1) {
        // The comparison is exact, so this wording depends on faceitReason passing the name in
        // capitals.
        if (source == "FACEIT"_L1)
            return u"No FACEIT account linked to this Steam id."_s;
        return u"Not on "_s + source + u" yet."_s;
    }
    if (status == "no_key"_L1)
        return source + u" is not configured on this server."_s;
    return source + u" didn't answer — try Refresh."_s;
}

PlayerSources PlayerSources::fromJson(const QJsonObject &json)
{
    // The status words are stored as they come and not compared with a list here; explain sorts
    // them out later.
    PlayerSources sources;
    sources.steam = textOr(json.value(u"steam"_s), sources.steam);
    sources.leetify = textOr(json.value(u"leetify"_s), sources.leetify);
    sources.faceit = textOr(json.value(u"faceit"_s), sources.faceit);
    return sources;
}

// The reasons are worked out on each call from the stored status words, so nothing has to be
// refreshed when a status changes. The names passed here appear in the sentences as written.
std::optional<QString> PlayerSources::steamReason() const { return explain(u"Steam"_s, steam); }
std::optional<QString> PlayerSources::leetifyReason() const { return explain(u"Leetify"_s, leetify); }
std::optional<QString> PlayerSources::faceitReason() const { return explain(u"FACEIT"_s, faceit); }

GameRoomPlayer GameRoomPlayer::fromJson(const QJsonObject &json)
{
    GameRoomPlayer player;
    player.userId = textOr(json.value(u"user_id"_s), {});
    player.username = textOr(json.value(u"username"_s), {});
    player.personaName = asText(json.value(u"persona_name"_s));
    player.avatarUrl = asText(json.value(u"avatar_url"_s));
    player.profileUrl = asText(json.value(u"profile_url"_s));
    // "steam_url" is a second key for the same field, read only when "profile_url" gave nothing;
    // with both present, "profile_url" wins.
    if (!player.profileUrl)
        player.profileUrl = asText(json.value(u"steam_url"_s));
    player.csrepUrl = asText(json.value(u"csrep_url"_s));
    player.leetifyUrl = asText(json.value(u"leetify_url"_s));
    player.faceitUrl = asText(json.value(u"faceit_url"_s));
    player.status = textOr(json.value(u"status"_s), player.status);
    player.game = asText(json.value(u"game"_s));
    player.premier = asInt(json.value(u"premier"_s));
    player.leetifyRating = asDouble(json.value(u"leetify_rating"_s));
    // A missing badge stays none, while headline and sources fall back to default-built records.
    // Readers can therefore go straight to player.headline.kd or player.sources.steamReason(), but
    // have to test faceit before reaching into it.
    player.faceit = nested<FaceitBadge>(json, u"faceit"_s);
    player.headline = nested<Headline>(json, u"headline"_s).value_or(Headline{});
    player.sources = nested<PlayerSources>(json, u"sources"_s).value_or(PlayerSources{});
    player.steamId64 = asText(json.value(u"steam_id64"_s));
    player.profilePrivate = asBool(json.value(u"profile_private"_s));
    return player;
}

GameRoomRoster GameRoomRoster::fromJson(const QJsonObject &json)
{
    GameRoomRoster roster;
    roster.players = nestedList<GameRoomPlayer>(json, u"players"_s);
    // Players are ordered by statusRank, then by premier from high to low, with a missing premier
    // counted as 0. Someone "in_cs2" without a premier thus stands above someone "in_game" with
    // 20000, and of two "online" players the one with 15000 comes before the one with 9000. The
    // sort is stable, so players equal in both keep the order of the answer.
    std::stable_sort(roster.players.begin(), roster.players.end(),
                     [](const GameRoomPlayer &a, const GameRoomPlayer &b) {
                         const int rankA = statusRank(a.status);
                         const int rankB = statusRank(b.status);
                         if (rankA != rankB)
                             return rankA < rankB;
                         return a.premier.value_or(0) > b.premier.value_or(0);
                     });
    // Both counts come from the answer and not from players.size(), so they need not agree with
    // the length of the list.
    roster.memberCount = asInt(json.value(u"member_count"_s)).value_or(0);
    roster.linkedCount = asInt(json.value(u"linked_count"_s)).value_or(0);
    roster.sourcesAvailable = nested<SourcesAvailable>(json, u"sources_available"_s).value_or(SourcesAvailable{});
    return roster;
}

SteamLifetime SteamLifetime::fromJson(const QJsonObject &json)
{
    // The figures are stored without a value_or, so one that the answer left out can still be told
    // from a real 0.
    SteamLifetime steam;
    steam.kd = asDouble(json.value(u"kd"_s));
    steam.headshotPct = asDouble(json.value(u"headshot_pct"_s));
    steam.accuracyPct = asDouble(json.value(u"accuracy_pct"_s));
    steam.matchWinratePct = asDouble(json.value(u"match_winrate_pct"_s));
    steam.matchesPlayed = asInt(json.value(u"matches_played"_s));
    steam.hoursPlayed = asInt(json.value(u"hours_played"_s));
    steam.kills = asInt(json.value(u"kills"_s));
    steam.deaths = asInt(json.value(u"deaths"_s));
    steam.matchesWon = asInt(json.value(u"matches_won"_s));
    return steam;
}

CompetitiveRank CompetitiveRank::fromJson(const QJsonObject &json)
{
    CompetitiveRank rank;
    // An entry without a readable map name stays in the list under an empty name.
    rank.mapName = textOr(json.value(u"map_name"_s), {});
    rank.rank = asInt(json.value(u"rank"_s));
    return rank;
}

LeetifyMatch LeetifyMatch::fromJson(const QJsonObject &json)
{
    LeetifyMatch match;
    match.id = asText(json.value(u"id"_s));
    match.dataSource = asText(json.value(u"data_source"_s));
    match.outcome = asText(json.value(u"outcome"_s));
    match.mapName = asText(json.value(u"map_name"_s));
    match.finishedAt = asDate(json.value(u"finished_at"_s));
    match.leetifyRating = asDouble(json.value(u"leetify_rating"_s));
    match.reactionTimeMs = asDouble(json.value(u"reaction_time_ms"_s));
    match.accuracyHead = asDouble(json.value(u"accuracy_head"_s));
    const QJsonValue score = json.value(u"score"_s);
    // The score is an array with the team's side first: [13, 9] sets teamScore to 13 and
    // opponentScore to 9. The size checks let a short array fill what it can, so [13] sets only
    // teamScore; a score that is no array leaves both at their initial value.
    if (score.isArray()) {
        const QJsonArray sides = score.toArray();
        if (sides.size() > 0)
            match.teamScore = asInt(sides.at(0));
        if (sides.size() > 1)
            match.opponentScore = asInt(sides.at(1));
    }
    match.rank = asInt(json.value(u"rank"_s));
    match.preaim = asDouble(json.value(u"preaim"_s));
    match.sprayAccuracy = asDouble(json.value(u"spray_accuracy"_s));
    return match;
}

LeetifyProfile LeetifyProfile::fromJson(const QJsonObject &json)
{
    LeetifyProfile profile;
    // A missing rating becomes an empty object, so the lookups below need no test of their own and
    // simply find nothing.
    const QJsonObject rating = asMap(json.value(u"rating"_s)).value_or(QJsonObject{});
    // A skill may stand at the top level or inside rating, and the top level wins. The test asks
    // whether a number is there, not whether it differs from 0: a top-level aim of 0 is kept even
    // when rating holds 70.
    const auto skill = [&](const QString &key) {
        const std::optional<double> top = asDouble(json.value(key));
        return top ? top : asDouble(rating.value(key));
    };
    profile.name = asText(json.value(u"name"_s));
    profile.totalMatches = asInt(json.value(u"total_matches"_s));
    profile.premier = asInt(json.value(u"premier"_s));
    profile.wingman = asInt(json.value(u"wingman"_s));
    profile.leetifyRating = asDouble(json.value(u"leetify_rating"_s));
    profile.aim = skill(u"aim"_s);
    profile.positioning = skill(u"positioning"_s);
    profile.utility = skill(u"utility"_s);
    const QJsonObject stats = asMap(json.value(u"stats"_s)).value_or(QJsonObject{});
    // The keys are not fixed in the code: what stats holds is taken over under its own names. The
    // result of asDouble goes in as it is, so a key can be present without a number behind it.
    for (auto it = stats.begin(); it != stats.end(); ++it)
        profile.stats.insert(it.key(), asDouble(it.value()));
    profile.competitive = nestedList<CompetitiveRank>(json, u"competitive"_s);
    profile.recentMatches = nestedList<LeetifyMatch>(json, u"recent_matches"_s);
    profile.winratePct = asDouble(json.value(u"winrate_pct"_s));
    profile.firstMatchDate = asDate(json.value(u"first_match_date"_s));
    profile.faceitLevel = asInt(json.value(u"faceit_level"_s));
    profile.faceitElo = asInt(json.value(u"faceit_elo"_s));
    // clutch and opening are looked up in rating alone, without the top-level try that skill
    // makes.
    profile.clutch = asDouble(rating.value(u"clutch"_s));
    profile.opening = asDouble(rating.value(u"opening"_s));
    return profile;
}

FaceitLifetime FaceitLifetime::fromJson(const QJsonObject &json)
{
    FaceitLifetime lifetime;
    lifetime.matches = asInt(json.value(u"matches"_s));
    lifetime.currentStreak = asInt(json.value(u"current_streak"_s));
    lifetime.longestStreak = asInt(json.value(u"longest_streak"_s));
    lifetime.adr = asDouble(json.value(u"adr"_s));
    lifetime.recentResults = asBoolList(json.value(u"recent_results"_s));
    lifetime.wins = asInt(json.value(u"wins"_s));
    lifetime.winratePct = asDouble(json.value(u"winrate_pct"_s));
    lifetime.avgKd = asDouble(json.value(u"avg_kd"_s));
    lifetime.avgHsPct = asDouble(json.value(u"avg_hs_pct"_s));
    return lifetime;
}

FaceitMapStats FaceitMapStats::fromJson(const QJsonObject &json)
{
    FaceitMapStats stats;
    stats.map = textOr(json.value(u"map"_s), stats.map);
    stats.matches = asInt(json.value(u"matches"_s));
    stats.winratePct = asDouble(json.value(u"winrate_pct"_s));
    stats.avgKd = asDouble(json.value(u"avg_kd"_s));
    stats.avgKills = asDouble(json.value(u"avg_kills"_s));
    stats.avgHsPct = asDouble(json.value(u"avg_hs_pct"_s));
    stats.mode = asText(json.value(u"mode"_s));
    stats.wins = asInt(json.value(u"wins"_s));
    stats.avgDeaths = asDouble(json.value(u"avg_deaths"_s));
    stats.adr = asDouble(json.value(u"adr"_s));
    return stats;
}

FaceitMatch FaceitMatch::fromJson(const QJsonObject &json)
{
    FaceitMatch match;
    match.startedAt = asDate(json.value(u"started_at"_s));
    match.map = asText(json.value(u"map"_s));
    // Unlike in LeetifyMatch, the score is kept as one text and not split into two sides.
    match.score = asText(json.value(u"score"_s));
    match.result = asText(json.value(u"result"_s));
    match.gameMode = asText(json.value(u"game_mode"_s));
    match.faceitUrl = asText(json.value(u"faceit_url"_s));
    match.kills = asInt(json.value(u"kills"_s));
    match.deaths = asInt(json.value(u"deaths"_s));
    match.assists = asInt(json.value(u"assists"_s));
    match.kd = asDouble(json.value(u"kd"_s));
    match.hsPct = asDouble(json.value(u"hs_pct"_s));
    match.adr = asDouble(json.value(u"adr"_s));
    match.matchId = asText(json.value(u"match_id"_s));
    match.kr = asDouble(json.value(u"kr"_s));
    match.mvps = asInt(json.value(u"mvps"_s));
    match.rounds = asInt(json.value(u"rounds"_s));
    match.competition = asText(json.value(u"competition"_s));
    return match;
}

FaceitProfile FaceitProfile::fromJson(const QJsonObject &json)
{
    FaceitProfile profile;
    profile.level = asInt(json.value(u"level"_s));
    profile.elo = asInt(json.value(u"elo"_s));
    // Has to be read before statsStatus, which looks at whether a lifetime record came.
    profile.lifetime = nested<FaceitLifetime>(json, u"lifetime"_s);
    profile.maps = nestedList<FaceitMapStats>(json, u"maps"_s);
    profile.matches = nestedList<FaceitMatch>(json, u"matches"_s);
    const QJsonObject sections = asMap(json.value(u"sections"_s)).value_or(QJsonObject{});
    // Without a word on the statistics request, lifetime numbers that did arrive prove it went well.
    profile.statsStatus = textOr(sections.value(u"stats"_s), profile.lifetime ? u"ok"_s : u"unavailable"_s);
    // No such conclusion is drawn for the matches: an empty list cannot show whether the request
    // failed or found nothing, so without a word from the server the status is "unavailable".
    profile.matchesStatus = textOr(sections.value(u"matches"_s), u"unavailable"_s);
    profile.playerId = asText(json.value(u"player_id"_s));
    profile.nickname = asText(json.value(u"nickname"_s));
    profile.region = asText(json.value(u"region"_s));
    profile.country = asText(json.value(u"country"_s));
    profile.avatar = asText(json.value(u"avatar"_s));
    profile.faceitUrl = asText(json.value(u"faceit_url"_s));
    return profile;
}

// Prefers the lifetime figure and otherwise averages over the matches that carry one. With 80,
// none and 100 the sum is 180 over 2 counted matches, which gives 90; dividing by the length of
// the list would pull the result down to 60.
std::optional<double> FaceitProfile::adr() const
{
    if (lifetime && lifetime->adr)
        return lifetime->adr;
    double sum = 0;
    int counted = 0;
    for (const FaceitMatch &match : matches) {
        if (match.adr) {
            sum += *match.adr;
            ++counted;
        }
    }
    // Without a single counted match the division would be 0.0 / 0, which is NaN, so the answer is
    // none instead.
    if (counted == 0)
        return std::nullopt;
    return sum / counted;
}

GameRoomPlayerDetail GameRoomPlayerDetail::fromJson(const QJsonObject &json)
{
    GameRoomPlayerDetail detail;
    // player is filled in any case, if need be with a default-built record, while the three
    // service records stay none when their object is missing. A service that sent nothing can thus
    // be told from one that sent a record without figures.
    detail.player = nested<GameRoomPlayer>(json, u"player"_s).value_or(GameRoomPlayer{});
    detail.steam = nested<SteamLifetime>(json, u"steam"_s);
    detail.leetify = nested<LeetifyProfile>(json, u"leetify"_s);
    detail.faceit = nested<FaceitProfile>(json, u"faceit"_s);
    detail.fetchedAt = asDate(json.value(u"fetched_at"_s));
    return detail;
}

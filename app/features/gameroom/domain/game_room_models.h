#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The game room's records as the backend hands them over: one roster per server and one detail per
// player. Reading never fails: a malformed field takes its default or counts as unknown, and a list
// element that is not an object is skipped, so one bad number from an outside service never hides a
// whole player. Fields marked "kept" are read but not shown anywhere.

// Which outside services the backend is configured for.
struct SourcesAvailable {
    bool steam = false;
    bool leetify = true;
    bool faceit = false;

    static SourcesAvailable fromJson(const QJsonObject &json);
    bool operator==(const SourcesAvailable &) const = default;
};

// The FACEIT level summary of a roster row.
struct FaceitBadge {
    std::optional<int> level; // 1 to 10
    std::optional<int> elo;
    QString via = QStringLiteral("faceit"); // "leetify" when Leetify relayed FACEIT's numbers
    std::optional<QString> nickname;        // kept

    static FaceitBadge fromJson(const QJsonObject &json);
    bool viaLeetify() const { return via == QStringLiteral("leetify"); }
    bool operator==(const FaceitBadge &) const = default;
};

// The three headline numbers with the service that supplied each ("faceit", "leetify", "steam", "none").
struct Headline {
    std::optional<double> kd;
    QString kdSource = QStringLiteral("none");
    std::optional<double> hsPct;
    QString hsSource = QStringLiteral("none");
    std::optional<double> winratePct;
    QString winrateSource = QStringLiteral("none");

    static Headline fromJson(const QJsonObject &json);
    bool operator==(const Headline &) const = default;
};

// The sentence a screen shows in place of a service's missing data, or none when the service
// answered. `source` is the service's display name ("Steam", "Leetify", "FACEIT").
std::optional<QString> explain(const QString &source, const QString &status);

// How each service answered for one player: "ok", "private", "not_found", "no_key", or any other
// word for a service that did not answer.
struct PlayerSources {
    QString steam = QStringLiteral("unavailable");
    QString leetify = QStringLiteral("unavailable");
    QString faceit = QStringLiteral("unavailable");

    static PlayerSources fromJson(const QJsonObject &json);
    std::optional<QString> steamReason() const;
    std::optional<QString> leetifyReason() const;
    std::optional<QString> faceitReason() const;
    bool operator==(const PlayerSources &) const = default;
};

// One member who linked Steam.
struct GameRoomPlayer {
    QString userId;
    QString username;
    std::optional<QString> personaName;
    std::optional<QString> avatarUrl;
    std::optional<QString> profileUrl; // falls back to "steam_url"
    std::optional<QString> csrepUrl;
    std::optional<QString> leetifyUrl;
    std::optional<QString> faceitUrl;
    QString status = QStringLiteral("unknown"); // "in_cs2", "in_game", "online", "offline"
    std::optional<QString> game;
    std::optional<int> premier;
    std::optional<double> leetifyRating;
    std::optional<FaceitBadge> faceit;
    Headline headline;
    PlayerSources sources;
    std::optional<QString> steamId64;  // kept
    std::optional<bool> profilePrivate; // kept

    static GameRoomPlayer fromJson(const QJsonObject &json);
    bool inCs2() const { return status == QStringLiteral("in_cs2"); }
    // The Steam name when there is one, else the user name.
    QString shownName() const { return personaName.value_or(username); }
    bool operator==(const GameRoomPlayer &) const = default;
};

// A server's game room: its linked members, in CS2 first, then in another game, then online, then
// the rest, each group by Premier rating, highest first.
struct GameRoomRoster {
    QList<GameRoomPlayer> players;
    int memberCount = 0;
    int linkedCount = 0;
    SourcesAvailable sourcesAvailable;

    static GameRoomRoster fromJson(const QJsonObject &json);
    bool operator==(const GameRoomRoster &) const = default;
};

// Lifetime counters from Steam (the previous game generation's).
struct SteamLifetime {
    std::optional<double> kd;
    std::optional<double> headshotPct;
    std::optional<double> accuracyPct;
    std::optional<double> matchWinratePct;
    std::optional<int> matchesPlayed;
    std::optional<int> hoursPlayed;
    std::optional<int> kills;      // kept
    std::optional<int> deaths;     // kept
    std::optional<int> matchesWon; // kept

    static SteamLifetime fromJson(const QJsonObject &json);
    bool operator==(const SteamLifetime &) const = default;
};

struct CompetitiveRank {
    QString mapName;
    std::optional<int> rank; // none when unranked on that map

    static CompetitiveRank fromJson(const QJsonObject &json);
    bool operator==(const CompetitiveRank &) const = default;
};

struct LeetifyMatch {
    std::optional<QString> id;
    std::optional<QString> dataSource;
    std::optional<QString> outcome; // "win", "loss", or anything else
    std::optional<QString> mapName;
    std::optional<QDateTime> finishedAt;
    std::optional<double> leetifyRating; // a fraction: shown times 100
    std::optional<double> reactionTimeMs;
    std::optional<double> accuracyHead;
    // "score" is [own team, opponents].
    std::optional<int> teamScore;
    std::optional<int> opponentScore;
    std::optional<int> rank;              // kept
    std::optional<double> preaim;         // kept
    std::optional<double> sprayAccuracy;  // kept

    static LeetifyMatch fromJson(const QJsonObject &json);
    bool operator==(const LeetifyMatch &) const = default;
};

struct LeetifyProfile {
    std::optional<QString> name;
    std::optional<int> totalMatches;
    std::optional<int> premier;
    std::optional<int> wingman;
    std::optional<double> leetifyRating;
    // 0 to 100; read at the top level first, else inside "rating".
    std::optional<double> aim;
    std::optional<double> positioning;
    std::optional<double> utility;
    // Every key of "stats"; an unreadable value is kept as none.
    QMap<QString, std::optional<double>> stats;
    QList<CompetitiveRank> competitive;
    QList<LeetifyMatch> recentMatches; // newest first
    std::optional<double> winratePct;        // kept
    std::optional<QDateTime> firstMatchDate; // kept
    std::optional<int> faceitLevel;          // kept
    std::optional<int> faceitElo;            // kept
    std::optional<double> clutch;            // kept
    std::optional<double> opening;           // kept

    static LeetifyProfile fromJson(const QJsonObject &json);
    std::optional<double> stat(const QString &name) const { return stats.value(name); }
    bool operator==(const LeetifyProfile &) const = default;
};

struct FaceitLifetime {
    std::optional<int> matches;
    std::optional<int> currentStreak;
    std::optional<int> longestStreak;
    std::optional<double> adr;
    QList<bool> recentResults; // true is a win, in the backend's order
    std::optional<int> wins;            // kept
    std::optional<double> winratePct;   // kept
    std::optional<double> avgKd;        // kept
    std::optional<double> avgHsPct;     // kept

    static FaceitLifetime fromJson(const QJsonObject &json);
    bool operator==(const FaceitLifetime &) const = default;
};

struct FaceitMapStats {
    QString map = QStringLiteral("?");
    std::optional<int> matches;
    std::optional<double> winratePct;
    std::optional<double> avgKd;
    std::optional<double> avgKills;
    std::optional<double> avgHsPct;
    std::optional<QString> mode;      // kept
    std::optional<int> wins;          // kept
    std::optional<double> avgDeaths;  // kept
    std::optional<double> adr;        // kept

    static FaceitMapStats fromJson(const QJsonObject &json);
    bool operator==(const FaceitMapStats &) const = default;
};

struct FaceitMatch {
    std::optional<QDateTime> startedAt;
    std::optional<QString> map;
    std::optional<QString> score;
    std::optional<QString> result; // "win", "loss", or anything else
    std::optional<QString> gameMode;
    std::optional<QString> faceitUrl;
    std::optional<int> kills;
    std::optional<int> deaths;
    std::optional<int> assists;
    std::optional<double> kd;
    std::optional<double> hsPct;
    std::optional<double> adr;
    std::optional<QString> matchId;     // kept
    std::optional<double> kr;           // kept
    std::optional<int> mvps;            // kept
    std::optional<int> rounds;          // kept
    std::optional<QString> competition; // kept

    static FaceitMatch fromJson(const QJsonObject &json);
    bool operator==(const FaceitMatch &) const = default;
};

struct FaceitProfile {
    std::optional<int> level;
    std::optional<int> elo;
    std::optional<FaceitLifetime> lifetime;
    QList<FaceitMapStats> maps;  // in the backend's order
    QList<FaceitMatch> matches;  // newest first
    // How the statistics and the match history requests went, in the words of PlayerSources.
    QString statsStatus = QStringLiteral("unavailable");
    QString matchesStatus = QStringLiteral("unavailable");
    std::optional<QString> playerId;  // kept
    std::optional<QString> nickname;  // kept
    std::optional<QString> region;    // kept
    std::optional<QString> country;   // kept
    std::optional<QString> avatar;    // kept
    std::optional<QString> faceitUrl; // kept

    static FaceitProfile fromJson(const QJsonObject &json);
    // Average damage per round: the lifetime figure, else the mean over the recent matches that
    // have one.
    std::optional<double> adr() const;
    bool operator==(const FaceitProfile &) const = default;
};

// Everything the backend knows about one player.
struct GameRoomPlayerDetail {
    GameRoomPlayer player;
    std::optional<SteamLifetime> steam;
    std::optional<LeetifyProfile> leetify;
    std::optional<FaceitProfile> faceit;
    std::optional<QDateTime> fetchedAt; // kept

    static GameRoomPlayerDetail fromJson(const QJsonObject &json);
    bool operator==(const GameRoomPlayerDetail &) const = default;
};

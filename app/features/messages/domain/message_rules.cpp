/*
 * Turns message data into what the views show: grouping, times, sizes, typing text, author names
 * and the cards for GitHub events and matches. The functions keep no state; the current time, the
 * locale and the settings come in as arguments. Both card builders read loose JSON through
 * `textOf` and `integerOf`, which turn missing or wrongly typed values into nullopt, so a field
 * can fall back to a default. A card is refused only when its kind, or a GitHub card's event, is
 * not one handled here.
 */
#include "features/messages/domain/message_rules.h"

#include <QJsonArray>
#include <QUrl>
#include <cmath>

using namespace Qt::StringLiterals;

namespace MessageRules {

namespace {

// A text value counts only when it is a non-empty text.
std::optional<QString> textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

// Integers may arrive as any number and are truncated.
std::optional<qint64> integerOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    // A number sent as text, such as "7", does not count. The finite check comes before the cast
    // because converting NaN or infinity to an integer is undefined. 3.9 gives 3 and -3.9 gives
    // -3.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return qint64(std::trunc(v.toDouble()));
}

// A relative link such as "/org/repo" has no scheme or host and gives an empty string. An accepted
// link is returned exactly as it came, not as QUrl would write it.
QString webUrlOrEmpty(const std::optional<QString> &text)
{
    if (!text)
        return {};
    const QUrl url(*text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty() ? *text : QString();
}

} // namespace

bool isGrouped(const Message &message, const Message *previous, bool compactGrouping, int windowMinutes)
{
    if (!compactGrouping || !previous || previous->authorId != message.authorId)
        return false;
    // The window's end is exclusive: with 5 minutes, a gap of 299999 ms groups and 300000 ms does
    // not. Widening to qint64 first keeps the product from overflowing an int.
    return previous->createdAt.msecsTo(message.createdAt) < qint64(windowMinutes) * 60 * 1000;
}

QString clock(const QDateTime &when, bool clock24h, const QLocale &locale)
{
    return locale.toString(when.toLocalTime().time(), clock24h ? u"HH:mm"_s : u"h:mm AP"_s);
}

QString timestamp(const QDateTime &when, const QDateTime &now, bool clock24h, const QLocale &locale)
{
    const QDate date = when.toLocalTime().date();
    const QString time = clock(when, clock24h, locale);
    // Calendar days in local time are compared, not elapsed hours: a message from 23:59 is no
    // longer "Today" at 00:01.
    if (date == now.toLocalTime().date())
        return u"Today at "_s + time;
    if (date == now.addSecs(-86400).toLocalTime().date())
        return u"Yesterday at "_s + time;
    return date.toString(u"dd/MM/yyyy"_s) + u' ' + time;
}

// Units are powers of 1024: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1048576 gives "1.0 MB".
QString fileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_s;
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + u" MB"_s;
    return QString::number(double(bytes) / 1024.0, 'f', 1) + u" KB"_s;
}

// With a setting of 400, an 800 by 600 image becomes 400 by 300. Without a width the result is 300
// by 225, and a known height is ignored because there is no ratio to apply.
QSizeF imageEmbedSize(std::optional<int> width, std::optional<int> height, int widthSetting)
{
    // A negative setting becomes 0, since std::clamp needs its upper bound to be no less than its
    // lower one.
    const double limit = std::max(0, widthSetting);
    const double w = width ? std::clamp(double(*width), 0.0, limit) : limit * 0.75;
    // The test for a positive width prevents a division by zero; otherwise the height is three
    // quarters of the width.
    const double h = (width && height && *width > 0) ? w * double(*height) / double(*width) : w * 0.75;
    return {w, h};
}

// Fractions are dropped, not rounded: 59999 ms gives "59s", 120000 gives "2m", 125000 gives "2m
// 5s", and 3725000 gives "1h 2m" without its 5 seconds.
QString duration(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    if (seconds < 60)
        return QString::number(seconds) + u's';
    const qint64 minutes = seconds / 60;
    if (minutes < 60) {
        const qint64 rest = seconds % 60;
        return rest == 0 ? QString::number(minutes) + u'm' : u"%1m %2s"_s.arg(minutes).arg(rest);
    }
    return u"%1h %2m"_s.arg(minutes / 60).arg(minutes % 60);
}

bool isOwnReaction(const Reaction &reaction, const QString &userId)
{
    // The list of users decides whenever it has entries; the stored flag counts only when the list
    // is empty.
    if (reaction.userIds.isEmpty())
        return reaction.reacted;
    return !userId.isEmpty() && reaction.userIds.contains(userId);
}

QString typingText(const QStringList &names)
{
    switch (names.size()) {
    case 0: return {};
    case 1: return names.at(0) + u" is typing..."_s;
    // Both names go into one `arg` call, so a name that itself contains "%2" is not filled in.
    case 2: return u"%1 and %2 are typing..."_s.arg(names.at(0), names.at(1));
    default: return u"Several people are typing..."_s;
    }
}

double typingDotOpacity(double phase, int dot)
{
    // Each dot runs 0.3 of a cycle behind the one before. std::fmod keeps the sign, so negative
    // results are shifted up: dot 1 at phase 0.1 gives -0.2, then 0.8, and an opacity of 0.4.
    double p = std::fmod(phase - 0.3 * dot, 1.0);
    if (p < 0)
        p += 1.0;
    const double rising = p < 0.5 ? p * 2 : (1 - p) * 2;
    return std::max(0.3, rising);
}

QString authorName(const Message &message)
{
    if (message.authorDisplayName && !message.authorDisplayName->isEmpty())
        return *message.authorDisplayName;
    if (message.authorUsername && !message.authorUsername->isEmpty())
        return *message.authorUsername;
    return u"Unknown"_s;
}

std::optional<GithubEventCard> githubEventCard(const std::optional<QJsonObject> &metadata)
{
    // An absent kind is nullopt, which differs from the text, so this one comparison also rejects
    // metadata without a kind.
    if (!metadata || textOf(*metadata, "kind") != u"event"_s)
        return std::nullopt;
    const QJsonObject &m = *metadata;
    const std::optional<QString> event = textOf(m, "event");
    if (event != u"push"_s && event != u"pull_request"_s && event != u"check_run"_s)
        return std::nullopt;

    GithubEventCard card;
    card.event = *event;
    if (event == u"check_run"_s) {
        const QString name = textOf(m, "name").value_or(u"CI"_s);
        const std::optional<QString> conclusion = textOf(m, "conclusion");
        // A check run without a conclusion counts as still running; one with a conclusion other
        // than "success" gets the danger colour and shows it in the title.
        if (!conclusion) {
            card.colorRole = u"info"_s;
            card.title = name + u" running"_s;
        } else if (conclusion == u"success"_s) {
            card.colorRole = u"success"_s;
            card.title = name + u" passed"_s;
        } else {
            card.colorRole = u"danger"_s;
            card.title = name + u' ' + *conclusion;
        }
    } else if (event == u"pull_request"_s) {
        card.colorRole = u"accent"_s;
        const QString title = textOf(m, "title").value_or(u"Pull request"_s);
        const std::optional<qint64> number = integerOf(m, "number");
        // The number is filled in before the title, so a percent sign in the title is not taken
        // for a placeholder.
        card.title = number ? u"#%1 %2"_s.arg(*number).arg(title) : title;
    } else {
        card.colorRole = u"accent"_s;
        const QString actor = textOf(m, "actor").value_or(u"Someone"_s);
        const qint64 count = integerOf(m, "count").value_or(0);
        card.title = u"%1 pushed %2 %3"_s.arg(actor).arg(count).arg(count == 1 ? u"commit"_s : u"commits"_s);
    }

    // Absent parts leave no stray separator: repo "app", branch "main" and 125000 ms give "app ·
    // main · 2m 5s".
    QStringList parts;
    for (const char *key : {"repo", "branch"})
        if (const auto t = textOf(m, key))
            parts.append(*t);
    if (const auto ms = integerOf(m, "duration_ms"); ms && *ms > 0)
        parts.append(duration(*ms));
    if (event == u"pull_request"_s) {
        QStringList pr;
        if (const auto action = textOf(m, "action"))
            pr.append(*action);
        if (const auto actor = textOf(m, "actor"))
            pr.append(u"by "_s + *actor);
        if (!pr.isEmpty())
            parts.append(pr.join(u' '));
    }
    card.subtitle = parts.join(u" · "_s);
    card.url = webUrlOrEmpty(textOf(m, "url"));
    return card;
}

std::optional<Cs2MatchCard> cs2MatchCard(const std::optional<QJsonObject> &metadata)
{
    if (!metadata || textOf(*metadata, "kind") != u"cs2_match"_s)
        return std::nullopt;
    const QJsonObject &m = *metadata;
    Cs2MatchCard card;
    // Only "over" ends a match, so a missing status counts as live.
    card.live = textOf(m, "status") != u"over"_s;
    const std::optional<QString> result = textOf(m, "result");
    if (card.live) {
        card.stateText = u"LIVE"_s;
        card.colorRole = u"statusOnline"_s;
        // The value is shown one higher: 4 gives "Round 5", and a missing one gives "Round 1".
        card.roundText = u"Round %1"_s.arg(integerOf(m, "round").value_or(0) + 1);
    } else {
        card.stateText = result.value_or(u"final"_s).toUpper();
        card.colorRole = result == u"win"_s ? u"success"_s : result == u"loss"_s ? u"danger"_s : u"textMuted"_s;
    }
    card.mapLine = textOf(m, "map").value_or(u"unknown map"_s);
    if (const auto mode = textOf(m, "mode"))
        card.mapLine += u" · "_s + *mode;
    card.scoreCt = int(integerOf(m, "score_ct").value_or(0));
    card.scoreT = int(integerOf(m, "score_t").value_or(0));
    const std::optional<QString> team = textOf(m, "team");
    card.ctLabel = team == u"CT"_s ? u"CT ★"_s : u"CT"_s;
    card.tLabel = team == u"T"_s ? u"T ★"_s : u"T"_s;
    card.kda = u"%1 / %2 / %3"_s.arg(integerOf(m, "kills").value_or(0))
                   .arg(integerOf(m, "deaths").value_or(0))
                   .arg(integerOf(m, "assists").value_or(0));
    const qint64 mvps = integerOf(m, "mvps").value_or(0);
    card.kdaCaption = mvps >= 1 ? u"K / D / A · %1 MVP"_s.arg(mvps) : u"K / D / A"_s;
    card.playerName = textOf(m, "player_name").value_or(QString());
    // A missing list reads as an empty array. Entries that are not text are skipped, so the result
    // can be shorter than the list.
    for (const QJsonValue &round : m.value(u"round_wins"_s).toArray())
        if (round.isString())
            card.roundWinsCt.append(round.toString().startsWith(u"ct_"_s));
    return card;
}

bool isOpenableLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

} // namespace MessageRules

#pragma once

#include "shared/models/message.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the channel view: which messages share a header, how times, sizes and durations
// read, and what the rich cards say. Views only draw what these decide.
namespace MessageRules {

// Whether `message` continues the group of `previous` (the message just before it in reading order).
bool isGrouped(const Message &message, const Message *previous, bool compactGrouping, int windowMinutes);

// "HH:mm" on a 24-hour clock, else "h:mm AM", in `locale`.
QString clock(const QDateTime &when, bool clock24h, const QLocale &locale = QLocale::system());
// "Today at …", "Yesterday at …" or "dd/MM/yyyy …", by local calendar date against `now`.
QString timestamp(const QDateTime &when, const QDateTime &now, bool clock24h,
                  const QLocale &locale = QLocale::system());

// "1023 B", "1.5 KB", "1.0 MB".
QString fileSize(qint64 bytes);
// The drawn size of an inline image: the attachment's width limited to the setting (three quarters of
// it when unknown); the height keeps the picture's proportions, or is three quarters of the width.
QSizeF imageEmbedSize(std::optional<int> width, std::optional<int> height, int widthSetting);
// "0s", "59s", "2m", "2m 5s", "1h 2m".
QString duration(qint64 milliseconds);

// Whether the signed-in user is among a reaction's reactors.
bool isOwnReaction(const Reaction &reaction, const QString &userId);
// "<name> is typing...", "<a> and <b> are typing...", "Several people are typing..."; empty for nobody.
QString typingText(const QStringList &names);
// The opacity of typing dot `dot` (0, 1, 2) at `phase` (0..1) of the one-second cycle: each dot lags
// the one before by 0.3, rises from 0 to 1 over the first half of its own phase and falls back over
// the second, never below 0.3.
double typingDotOpacity(double phase, int dot);
// Display name, else user name, else "Unknown".
QString authorName(const Message &message);

// What a GitHub repository event says, when the metadata is one.
struct GithubEventCard {
    QString event;
    // A colour role of the theme: "info", "success", "danger" or "accent".
    QString colorRole;
    QString title;
    QString subtitle;
    // Empty when absent or unparsable.
    QString url;
};
std::optional<GithubEventCard> githubEventCard(const std::optional<QJsonObject> &metadata);

// What a Counter-Strike 2 match summary says, when the metadata is one.
struct Cs2MatchCard {
    bool live = false;
    // "LIVE", the result upper-cased, or "FINAL".
    QString stateText;
    // A colour role: "statusOnline" while live, else "success", "danger" or "textMuted".
    QString colorRole;
    QString mapLine;
    // "Round <n>" while live, else empty.
    QString roundText;
    int scoreCt = 0;
    int scoreT = 0;
    QString ctLabel;
    QString tLabel;
    QString kda;
    QString kdaCaption;
    QString playerName;
    // One entry per round: true when the counter-terrorists won it.
    QList<bool> roundWinsCt;
};
std::optional<Cs2MatchCard> cs2MatchCard(const std::optional<QJsonObject> &metadata);

// Links in messages open in the browser only for web addresses.
bool isOpenableLink(const QString &url);

} // namespace MessageRules

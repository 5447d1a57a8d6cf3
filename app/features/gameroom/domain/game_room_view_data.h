#pragma once

#include "features/gameroom/domain/game_room_models.h"

#include <QDateTime>
#include <QPointF>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// What the game room's screens draw, worked out from the records: every text already formatted and
// every colour given as a theme role name (resolved by the view against the current theme) or as a
// fixed colour. The QML only lays these out.
namespace GameRoomViewData {

// The "In CS2" or game pill of a row or hero: { text, role } or an empty map for none. `liveGame` is
// what the realtime activity says the player plays now (empty for nothing).
// `hero` words a game without a name "In a game" and shows "Online"/"Offline" too.
QVariantMap statusPill(const QString &status, const std::optional<QString> &game, const QString &liveGame, bool hero);
// The presence dot of the avatar: 1 online, 0 offline, -1 none.
int presenceDot(const QString &status);

// { present, thousands ("18,"), rest ("543"), color } of a Premier rating.
QVariantMap premierBadge(std::optional<int> rating);
// { present, levelText, color (fixed or "" for none), eloText, caption }.
QVariantMap faceitBadge(std::optional<int> level, std::optional<int> elo, const QString &via);
// { text, role } of a Leetify rating in display units.
QVariantMap leetifyChip(std::optional<double> rating);

// One roster row.
QVariantMap playerRow(const GameRoomPlayer &player);

// "5 minutes ago"-style phrase; empty without a time.
QString relativeTime(const QDateTime &now, const std::optional<QDateTime> &time);

// Everything the detail pane shows, in its order. `reputationDomain` labels the reputation link.
QVariantMap playerDetail(const GameRoomPlayerDetail &detail, const QDateTime &now, const QString &reputationDomain);

// The points of a sparkline of `values` in a box of `width` by `height`, with the baseline's height
// in `baselineY`. Empty below two values.
QList<QPointF> sparklinePoints(const QList<double> &values, double width, double height, double baseline,
                               double *baselineY = nullptr);

} // namespace GameRoomViewData

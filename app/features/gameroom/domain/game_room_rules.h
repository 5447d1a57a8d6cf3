#pragma once

#include <QColor>
#include <QString>
#include <optional>

// How the game room turns its numbers into text and colour. Colours are either a theme role name
// (resolved against the current theme by the view) or a fixed colour that is the same in every theme,
// because it is the colour the outside service itself uses for that rank.
namespace GameRoomRules {

// "—" for an unknown value, else fixed-point with `decimals` places and the suffix:
// a K/D is fmt(kd, 2), a percentage fmt(pct, 0, "%"), a count fmt(n).
QString fmt(std::optional<double> value, int decimals = 0, const QString &suffix = {});
// "de_mirage" reads "Mirage"; other prefixes stay ("cs_office" reads "Cs_office"); none reads "?".
QString prettyMapName(const std::optional<QString> &name);

// Theme roles.
QString winrateColor(std::optional<double> percent);
QString resultColor(const std::optional<QString> &result);
QString leetifyRatingColor(std::optional<double> rating);
// Two decimals, with a "+" in front of a rating of 0 or more; "—" when unknown.
QString leetifyRatingText(std::optional<double> rating);

// Fixed colours of the FACEIT levels (none without a level) and of the Premier rating bands.
std::optional<QColor> faceitLevelColor(std::optional<int> level);
QColor premierColor(int rating);

} // namespace GameRoomRules

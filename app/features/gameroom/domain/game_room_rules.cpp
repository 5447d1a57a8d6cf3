/*
 * Turns optional numbers, names and results into display text, theme role names or fixed colours.
 * The functions keep no state and call none of each other. Their threshold chains return at the
 * first match, so the order of the checks defines the bands.
 */
#include "features/gameroom/domain/game_room_rules.h"

using namespace Qt::StringLiterals;

namespace GameRoomRules {

QString fmt(std::optional<double> value, int decimals, const QString &suffix)
{
    if (!value)
        return u"—"_s;
    return QString::number(*value, 'f', decimals) + suffix;
}

QString prettyMapName(const std::optional<QString> &name)
{
    if (!name)
        return u"?"_s;
    QString rest = *name;
    if (rest.startsWith("de_"_L1))
        rest.remove(0, 3);
    // A name of just "de_" leaves nothing here, and writing rest[0] needs a character, so the name
    // goes back unchanged.
    if (rest.isEmpty())
        return *name;
    rest[0] = rest[0].toUpper();
    return rest;
}

QString winrateColor(std::optional<double> percent)
{
    if (!percent)
        return u"textMuted"_s;
    // The unrounded value decides: 49.6 prints as "50%" but still gets the role "text".
    if (*percent >= 50)
        return u"success"_s;
    if (*percent >= 45)
        return u"text"_s;
    return u"danger"_s;
}

QString resultColor(const std::optional<QString> &result)
{
    // An empty optional never equals a string, so a missing result ends in the muted role with the
    // unknown ones.
    if (result == u"win"_s)
        return u"success"_s;
    if (result == u"loss"_s)
        return u"danger"_s;
    return u"textMuted"_s;
}

QString leetifyRatingColor(std::optional<double> rating)
{
    if (!rating)
        return u"textMuted"_s;
    return *rating >= 0 ? u"success"_s : u"danger"_s;
}

QString leetifyRatingText(std::optional<double> rating)
{
    if (!rating)
        return u"—"_s;
    return (*rating >= 0 ? u"+"_s : QString()) + QString::number(*rating, 'f', 2);
}

std::optional<QColor> faceitLevelColor(std::optional<int> level)
{
    if (!level)
        return std::nullopt;
    if (*level < 2)
        return QColor(0x8B, 0x9A, 0xA7);
    if (*level <= 3)
        return QColor(0x1C, 0xB3, 0x00);
    if (*level <= 7)
        return QColor(0xE0, 0xB0, 0x00);
    if (*level <= 9)
        return QColor(0xFF, 0x63, 0x09);
    return QColor(0xFE, 0x1F, 0x00);
}

QColor premierColor(int rating)
{
    // Upper bounds are exclusive: 4999 takes the first colour, 5000 the second, and 30000 or more
    // the last.
    if (rating < 5000)
        return QColor(0x8B, 0x9A, 0xA7);
    if (rating < 10000)
        return QColor(0x5B, 0x9B, 0xD5);
    if (rating < 15000)
        return QColor(0x4B, 0x69, 0xD6);
    if (rating < 20000)
        return QColor(0x9B, 0x59, 0xD0);
    if (rating < 25000)
        return QColor(0xC9, 0x3C, 0xC9);
    if (rating < 30000)
        return QColor(0xD6, 0x45, 0x41);
    return QColor(0xC9, 0xA2, 0x27);
}

} // namespace GameRoomRules

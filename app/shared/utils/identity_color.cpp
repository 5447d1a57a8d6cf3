/*
 * Picks one of five fixed colours from a key, so the same key gives the same colour in every run.
 */
#include "shared/utils/identity_color.h"

#include <array>

QColor identityColor(const QString &key)
{
    static constexpr std::array<QRgb, 5> palette{0xFF7C5CFC, 0xFF10B981, 0xFF8B5CF6, 0xFF06B6D4, 0xFFEC4899};
    if (key.isEmpty())
        return QColor::fromRgba(palette[0]);
    // Adds up the UTF-16 units: "ab" gives 97 + 98 = 195, and 195 % 5 = 0 picks the first colour.
    // Reordering or resizing the palette would change people's colours.
    quint64 sum = 0;
    for (const QChar unit : key)
        sum += unit.unicode();
    return QColor::fromRgba(palette[sum % palette.size()]);
}

/*
 * Turns loosely typed JSON values into optionals of int, double, bool, date, object and text, or
 * into plain lists. The number readers share a few private helpers that reject non-finite and
 * out-of-range values before a conversion. The functions keep no state and report unreadable input
 * through their return value, so callers can use them in any order.
 */
#include "features/gameroom/domain/json_helpers.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace GameRoomJson {

namespace {

std::optional<int> truncatedToInt(double number)
{
    // NaN compares false with both limits below and would slip through, so it is refused first.
    if (!std::isfinite(number))
        return std::nullopt;
    // Truncating before the range test lets 2147483647.9 pass as 2147483647, while 2147483648
    // gives none. The test must precede the cast, since casting an out-of-range double to int is
    // undefined.
    const double whole = std::trunc(number);
    if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(whole);
}

std::optional<double> finite(double number)
{
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<double> decimalText(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Qt also parses texts such as "inf" and "nan" as numbers, so a successful parse still has to
    // be filtered.
    return finite(number);
}

} // namespace

std::optional<int> asInt(const QJsonValue &value)
{
    if (value.isDouble())
        return truncatedToInt(value.toDouble());
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    bool ok = false;
    const int whole = text.toInt(&ok);
    if (ok)
        return whole;
    // Reached when the text is no plain int: "1234.9" gives 1234 and "-2.7" gives -2, while
    // "3000000000" parses here but fails the int range.
    const std::optional<double> number = decimalText(text);
    if (!number)
        return std::nullopt;
    return truncatedToInt(*number);
}

std::optional<double> asDouble(const QJsonValue &value)
{
    if (value.isDouble())
        return finite(value.toDouble());
    if (value.isString())
        return decimalText(value.toString());
    return std::nullopt;
}

std::optional<bool> asBool(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == 1)
            return true;
        if (number == 0)
            return false;
        return std::nullopt;
    }
    if (value.isString()) {
        // Text is compared as it stands, without trimming or case folding, so "True" and " 1" give
        // none.
        const QString text = value.toString();
        if (text == "1"_L1 || text == "true"_L1)
            return true;
        if (text == "0"_L1 || text == "false"_L1)
            return false;
    }
    return std::nullopt;
}

std::optional<QDateTime> asDate(const QJsonValue &value)
{
    if (value.isString()) {
        const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid())
            return std::nullopt;
        // ISO text without an offset is already taken as local time; text with one is converted.
        return parsed.toLocalTime();
    }
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    const double whole = std::trunc(number);
    // Past this a Unix time in seconds would lie thousands of years ahead, so it must be milliseconds.
    constexpr double secondsLimit = 100000000000.0;
    // Beyond ±2^53 ms the instant is hundreds of thousands of years away and no longer exact.
    constexpr double millisLimit = 9007199254740992.0;
    // 1700000000 is within the limit and becomes 1700000000000 ms; 1700000000000 is above it and
    // stays, so both name the same instant. Negative numbers fall on the seconds side.
    const double millis = whole <= secondsLimit ? whole * 1000.0 : whole;
    if (std::fabs(millis) > millisLimit)
        return std::nullopt;
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(qint64(millis), Qt::UTC);
    if (!instant.isValid())
        return std::nullopt;
    return instant.toLocalTime();
}

std::optional<QJsonObject> asMap(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

QList<QJsonObject> asMapList(const QJsonValue &value)
{
    QList<QJsonObject> maps;
    if (!value.isArray())
        return maps;
    const QJsonArray elements = value.toArray();
    for (const QJsonValue &element : elements)
        if (element.isObject())
            maps << element.toObject();
    return maps;
}

QList<bool> asBoolList(const QJsonValue &value)
{
    QList<bool> flags;
    if (!value.isArray())
        return flags;
    const QJsonArray elements = value.toArray();
    flags.reserve(elements.size());
    // Unlike asMapList(), this keeps positions: [1, null, "true"] gives true, false, true, so an
    // index still matches the source list.
    for (const QJsonValue &element : elements)
        flags << asBool(element).value_or(false);
    return flags;
}

std::optional<QString> asText(const QJsonValue &value)
{
    // Text is not trimmed, so a single space counts as present.
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

QString textOr(const QJsonValue &value, const QString &fallback)
{
    return asText(value).value_or(fallback);
}

} // namespace GameRoomJson

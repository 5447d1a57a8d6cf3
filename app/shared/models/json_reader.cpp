/*
 * Turns the members of one JSON object into typed values for the record structs. The readers fetch
 * a raw value by key, deal with absence, check the JSON type and then convert; a rejected value
 * goes through fail, which throws a JsonFormatError naming the record and key. The list and
 * timestamp readers share array and parsedInstant, and the enum readers add a lookup by name or
 * index. Reading changes no state, so keys can be read in any order.
 */
#include "shared/models/json_reader.h"

#include "shared/models/instant.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

qint64 truncateToInteger(const QJsonValue &number)
{
    const double d = number.toDouble();
    // Casting a double outside the target range is undefined; saturate instead.
    if (std::isnan(d))
        return 0;
    // 2^63 itself does not fit, as the largest qint64 is 2^63 - 1, hence >= here; -2^63 does fit,
    // hence the strict < below.
    if (d >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    if (d < -0x1p63)
        return std::numeric_limits<qint64>::min();
    // Integers beyond 2^53 are kept exactly as parsed; fractions are cut toward zero.
    return number.toInteger(static_cast<qint64>(std::trunc(d)));
}

int truncateToInt(const QJsonValue &number)
{
    // Clamping comes before the narrowing cast, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    return static_cast<int>(std::clamp<qint64>(truncateToInteger(number), std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

void JsonReader::fail(const char *key, const QString &problem) const
{
    // Because fail never returns, the readers can use a value right after their check without an
    // else branch.
    throw JsonFormatError(record(), QString::fromLatin1(key), problem);
}

void JsonReader::fail(const char *key, qsizetype index, const QString &problem) const
{
    throw JsonFormatError(record(), elementKey(key, index), problem);
}

QString JsonReader::elementKey(const char *key, qsizetype index)
{
    return QString::fromLatin1(key) + u'[' + QString::number(index) + u']';
}

bool JsonReader::isMissing(const char *key) const
{
    const QJsonValue v = value(key);
    return v.isUndefined() || v.isNull();
}

QString JsonReader::text(const char *key) const
{
    const QJsonValue v = value(key);
    // Only an absent key counts as missing here; an explicit null passes this check and is
    // reported by the next one as not being text.
    if (v.isUndefined())
        fail(key, u"is missing"_s);
    if (!v.isString())
        fail(key, u"must be text"_s);
    return v.toString();
}

std::optional<QString> JsonReader::optionalText(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        fail(key, u"must be text"_s);
    return v.toString();
}

QString JsonReader::textOr(const char *key, const QString &fallback) const
{
    return optionalText(key).value_or(fallback);
}

bool JsonReader::boolean(const char *key, bool fallback) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isBool())
        fail(key, u"must be a boolean"_s);
    return v.toBool();
}

qint64 JsonReader::integer64(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined())
        fail(key, u"is missing"_s);
    if (!v.isDouble())
        fail(key, u"must be a number"_s);
    return truncateToInteger(v);
}

int JsonReader::integer(const char *key) const
{
    return static_cast<int>(std::clamp<qint64>(integer64(key), std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

int JsonReader::integerOr(const char *key, int fallback) const
{
    return optionalInteger(key).value_or(fallback);
}

std::optional<int> JsonReader::optionalInteger(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        fail(key, u"must be a number"_s);
    return truncateToInt(v);
}

int JsonReader::wholeNumberOr(const char *key, int fallback) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        fail(key, u"must be an integer"_s);
    return static_cast<int>(d);
}

QDateTime JsonReader::parsedInstant(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined())
        fail(key, u"is missing"_s);
    if (!v.isString())
        fail(key, u"must be an ISO-8601 text"_s);
    const std::optional<QDateTime> parsed = parseInstant(v.toString());
    if (!parsed)
        fail(key, u"is not an ISO-8601 timestamp"_s);
    return *parsed;
}

QDateTime JsonReader::instant(const char *key) const
{
    return parsedInstant(key);
}

QDateTime JsonReader::localInstant(const char *key) const
{
    return parsedInstant(key).toLocalTime();
}

std::optional<QDateTime> JsonReader::optionalInstant(const char *key) const
{
    // parsedInstant throws for an absent key, so absence must be settled first.
    if (isMissing(key))
        return std::nullopt;
    return parsedInstant(key);
}

std::optional<QDateTime> JsonReader::optionalLocalInstant(const char *key) const
{
    if (isMissing(key))
        return std::nullopt;
    return parsedInstant(key).toLocalTime();
}

std::optional<QDateTime> JsonReader::lenientInstant(const char *key) const
{
    // Leniency covers only the text's content: a number under this key still throws.
    const std::optional<QString> text = optionalText(key);
    return text ? parseInstant(*text) : std::nullopt;
}

UserStatus JsonReader::userStatus(const char *key) const
{
    if (isMissing(key))
        return UserStatus::offline;
    // Absence was handled above, so the fallback 0 is never used. A 4 is a whole number but has no
    // status, so it fails below.
    const std::optional<UserStatus> status = userStatusFromIndex(wholeNumberOr(key, 0));
    if (!status)
        fail(key, u"is not a known status"_s);
    return *status;
}

ChannelType JsonReader::channelType(const char *key) const
{
    const std::optional<QString> name = optionalText(key);
    if (!name)
        return ChannelType::text;
    // An unknown name fails instead of becoming text, the default for an absent key.
    const std::optional<ChannelType> type = channelTypeFromName(*name);
    if (!type)
        fail(key, u"is not a known channel type"_s);
    return *type;
}

MessageType JsonReader::messageType(const char *key) const
{
    const std::optional<QString> name = optionalText(key);
    if (!name)
        return MessageType::defaultMsg;
    const std::optional<MessageType> type = messageTypeFromName(*name);
    if (!type)
        fail(key, u"is not a known message type"_s);
    return *type;
}

std::optional<QJsonObject> JsonReader::optionalObject(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject())
        fail(key, u"must be an object"_s);
    return v.toObject();
}

QJsonArray JsonReader::array(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        fail(key, u"must be a list"_s);
    return v.toArray();
}

QStringList JsonReader::texts(const char *key) const
{
    const QJsonArray elements = array(key);
    QStringList result;
    result.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // A null element is rejected too: for ["a", null] under user_ids the error names
        // "user_ids[1]", and no partial list is returned.
        const QJsonValue element = elements.at(i);
        if (!element.isString())
            fail(key, i, u"must hold texts"_s);
        result.append(element.toString());
    }
    return result;
}

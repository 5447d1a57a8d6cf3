/*
 * Converts between ISO-8601 text and QDateTime. Parsing reports bad text as nullopt; the local
 * variants build on it, throw instead and convert to local time.
 */
#include "shared/models/instant.h"

#include "shared/models/json_format_error.h"

using namespace Qt::StringLiterals;

std::optional<QDateTime> parseInstant(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QDateTime localInstant(const QString &text)
{
    const std::optional<QDateTime> parsed = parseInstant(text);
    if (!parsed)
        throw JsonFormatError(u"timestamp"_s, QString(), u"is not an ISO-8601 timestamp"_s);
    return parsed->toLocalTime();
}

std::optional<QDateTime> localInstantOrNull(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return localInstant(*text);
}

QString instantToIso(const QDateTime &instant)
{
    // An invalid QDateTime gives a null QString, which parseInstant turns back into nullopt.
    if (!instant.isValid())
        return QString();
    // Qt writes local times without their offset; a fixed offset makes the text unambiguous.
    if (instant.timeSpec() == Qt::LocalTime || instant.timeSpec() == Qt::TimeZone)
        return instant.toOffsetFromUtc(instant.offsetFromUtc()).toString(Qt::ISODateWithMs);
    // UTC and fixed-offset instants end here; Qt adds their "Z" or "+02:00" itself.
    return instant.toString(Qt::ISODateWithMs);
}

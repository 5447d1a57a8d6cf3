#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Timestamps travel as ISO-8601 texts. A parsed instant keeps the offset it was written with ("Z"
// stays UTC); fields that views show as wall-clock times are moved to the user's zone at once.

// None when the text is not an ISO-8601 timestamp.
std::optional<QDateTime> parseInstant(const QString &text);

// The instant in local time. Throws JsonFormatError (without a key) when the text does not parse.
QDateTime localInstant(const QString &text);
// None for none, else as localInstant.
std::optional<QDateTime> localInstantOrNull(const std::optional<QString> &text);

// ISO-8601 with milliseconds and always an explicit zone ("Z" or "+hh:mm"), so that local times
// read back as the same instant on any machine.
QString instantToIso(const QDateTime &instant);

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Lenient readers for the game room's records. The backend relays numbers from several outside
// services whose JSON types vary (a rating may arrive as 1234, 1234.0 or "1234"), so every number,
// flag and date is coerced here instead of cast. Input that cannot be read gives none, never an
// error and never zero, so that a screen can tell "unknown" from a real 0.
namespace GameRoomJson {

// Integers as they are, other numbers and decimal text truncated toward zero. Values outside the
// range of int count as unreadable.
std::optional<int> asInt(const QJsonValue &value);
std::optional<double> asDouble(const QJsonValue &value);
// true/false, 1/0 and the texts "true"/"false"/"1"/"0"; nothing else.
std::optional<bool> asBool(const QJsonValue &value);
// ISO 8601 text, or a Unix time in seconds (up to 100000000000) or milliseconds (above), in local time.
std::optional<QDateTime> asDate(const QJsonValue &value);
std::optional<QJsonObject> asMap(const QJsonValue &value);
// The objects of a list; other elements are dropped, anything but a list gives an empty list.
QList<QJsonObject> asMapList(const QJsonValue &value);
// One flag per element, an unreadable element counting as false.
QList<bool> asBoolList(const QJsonValue &value);
// Text of at least one character; an empty string counts as missing.
std::optional<QString> asText(const QJsonValue &value);
QString textOr(const QJsonValue &value, const QString &fallback);

} // namespace GameRoomJson

/*
 * Reads friends, requests and search hits from JSON without ever rejecting a record, and turns
 * them into maps for the views. The small helpers at the top carry that leniency: each tests a
 * value's type and falls back to a default or to none. Friends and requests nest the person under
 * "user" and keep facts about the relation outside it, while a search hit is flat. On the way out,
 * absent optional values become null, and the display name or username is added as a ready-made
 * "name".
 */
#include "features/friends/domain/friend_records.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

QString textOf(const QJsonObject &json, const QString &key, const QString &fallback = {})
{
    const QJsonValue value = json.value(key);
    // The fallback covers a missing key, null and a wrong type, but not an empty string, which is
    // kept.
    return value.isString() ? value.toString() : fallback;
}

// Keeps "absent" apart from "empty": null gives none, so name() falls back to the username, while
// an empty string counts as a value.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Whatever the value is, its text form is read as an ISO 8601 date-time; anything else is none.
std::optional<QDateTime> dateOf(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Text that does not parse gives an invalid date-time, which the check below turns into none
    // so that no caller has to test validity.
    const QDateTime parsed = QDateTime::fromString(value.toVariant().toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

int intOf(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // toInt() also gives 0 for a number that is not whole, so 3 stays 3 while 2.5 and the text "3"
    // both become 0.
    return value.isDouble() ? value.toInt() : 0;
}

QVariant orNull(const std::optional<QString> &value)
{
    // An explicit null reaches QML as null; an empty QVariant would arrive there as undefined.
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

QVariant orNull(const std::optional<QDateTime> &value)
{
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

} // namespace

FriendInfo FriendInfo::fromJson(const QJsonObject &json)
{
    // A missing "user" becomes an empty object, so the person's fields below take their defaults
    // instead of failing.
    const QJsonObject user = json.value(u"user"_s).toObject();
    FriendInfo info;
    info.friendshipId = textOf(json, u"friendship_id"_s);
    info.userId = textOf(user, u"id"_s);
    info.username = textOf(user, u"username"_s);
    info.displayName = optionalText(user, u"display_name"_s);
    info.avatarUrl = optionalText(user, u"avatar_url"_s);
    info.status = intOf(user, u"status"_s);
    info.since = dateOf(json, u"since"_s);
    info.lastSeen = dateOf(user, u"last_seen_at"_s);
    // A status of blanks only is treated as none, but text that has content is stored untrimmed.
    if (const auto text = optionalText(user, u"status_text"_s); text && !text->trimmed().isEmpty())
        info.statusText = text;
    info.mutualServers = intOf(json, u"mutual_servers"_s);
    return info;
}

QVariantMap FriendInfo::toVariant() const
{
    return {{u"friendshipId"_s, friendshipId},   {u"userId"_s, userId},
            {u"username"_s, username},           {u"displayName"_s, orNull(displayName)},
            {u"avatarUrl"_s, orNull(avatarUrl)}, {u"status"_s, status},
            {u"since"_s, orNull(since)},         {u"lastSeen"_s, orNull(lastSeen)},
            {u"statusText"_s, orNull(statusText)}, {u"mutualServers"_s, mutualServers},
            {u"name"_s, name()}};
}

PendingRequest PendingRequest::fromJson(const QJsonObject &json)
{
    const QJsonObject user = json.value(u"user"_s).toObject();
    PendingRequest request;
    request.friendshipId = textOf(json, u"friendship_id"_s);
    request.userId = textOf(user, u"id"_s);
    request.username = textOf(user, u"username"_s);
    request.displayName = optionalText(user, u"display_name"_s);
    request.avatarUrl = optionalText(user, u"avatar_url"_s);
    // A request without a direction counts as received. Any other text, say "sent", is kept and
    // makes incoming() false.
    request.direction = textOf(json, u"direction"_s, u"incoming"_s);
    request.sentAt = dateOf(json, u"sent_at"_s);
    return request;
}

QVariantMap PendingRequest::toVariant() const
{
    return {{u"friendshipId"_s, friendshipId}, {u"userId"_s, userId},
            {u"username"_s, username},         {u"displayName"_s, orNull(displayName)},
            {u"avatarUrl"_s, orNull(avatarUrl)}, {u"direction"_s, direction},
            {u"incoming"_s, incoming()},       {u"sentAt"_s, orNull(sentAt)},
            {u"name"_s, name()}};
}

SearchResult SearchResult::fromJson(const QJsonObject &json)
{
    SearchResult result;
    result.id = textOf(json, u"id"_s);
    result.username = textOf(json, u"username"_s);
    result.displayName = optionalText(json, u"display_name"_s);
    result.avatarUrl = optionalText(json, u"avatar_url"_s);
    // Without a status the person counts as unconnected to the user.
    result.friendshipStatus = textOf(json, u"friendship_status"_s, u"none"_s);
    return result;
}

QVariantMap SearchResult::toVariant() const
{
    return {{u"id"_s, id},
            {u"username"_s, username},
            {u"displayName"_s, orNull(displayName)},
            {u"avatarUrl"_s, orNull(avatarUrl)},
            {u"friendshipStatus"_s, friendshipStatus},
            {u"name"_s, name()}};
}

/*
 * Turns a user's JSON into a User and back, and supplies its text form and hash. The four
 * functions each list the nine fields by hand and have to be kept in step when a field is added.
 */
#include "shared/models/user.h"

#include "shared/models/json_reader.h"

using namespace Qt::StringLiterals;

User User::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "User");
    User user;
    user.id = r.text("id");
    user.username = r.text("username");
    user.email = r.optionalText("email");
    user.displayName = r.text("display_name");
    user.avatarUrl = r.optionalText("avatar_url");
    user.statusText = r.optionalText("status_text");
    // The status becomes a UserStatus in the reader, unlike in UserProfile, which reads an integer
    // and clamps it itself.
    user.status = r.userStatus("status");
    user.lastSeenAt = r.optionalInstant("last_seen_at");
    user.createdAt = r.instant("created_at");
    return user;
}

// Mirrors the keys of fromJson, so that what is written here can be read again as the same user.
QJsonObject User::toJson() const
{
    using RecordJson::of;
    return {
        {u"id"_s, of(id)},
        {u"username"_s, of(username)},
        {u"email"_s, of(email)},
        {u"display_name"_s, of(displayName)},
        {u"avatar_url"_s, of(avatarUrl)},
        {u"status_text"_s, of(statusText)},
        {u"status"_s, of(status)},
        {u"last_seen_at"_s, of(lastSeenAt)},
        {u"created_at"_s, of(createdAt)},
    };
}

QString User::toString() const
{
    return TextForm("User")
        .field("id", id)
        .field("username", username)
        .field("email", email)
        .field("displayName", displayName)
        .field("avatarUrl", avatarUrl)
        .field("statusText", statusText)
        .field("status", status)
        .field("lastSeenAt", lastSeenAt)
        .field("createdAt", createdAt)
        .done();
}

// Covers the nine fields that operator== compares; equal users must hash alike to be found in a
// QHash.
size_t qHash(const User &u, size_t seed)
{
    return RecordHash::combine(seed, u.id, u.username, u.email, u.displayName, u.avatarUrl, u.statusText,
                               u.status, u.lastSeenAt, u.createdAt);
}

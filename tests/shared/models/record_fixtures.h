/*
 * Builds JSON objects for the backend records and decodes them again, choosing the record by its
 * name. The name is plain text, so a test table can hold it in a column and run one check over
 * many record types. A caller takes an object from the minimal set, changes a key if it wants to,
 * and hands it to the decoder, which goes through the record's own fromJson and toString. The two
 * name lists must stay in step, since a name known to one side alone aborts the run.
 */
#pragma once

#include "shared/models/channel.h"
#include "shared/models/message.h"
#include "shared/models/server.h"
#include "shared/models/user.h"
#include "shared/models/user_profile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The smallest valid backend object of each record, and a way to decode any of them by name, so
// that the JSON rules can be checked as one table over all records.
namespace RecordFixtures {

// Reports no parse error: text that is not valid JSON, or whose top level is not an object, gives
// an empty object. A typo in a fixture therefore shows up later, as a missing key in the decoder.
inline QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Holds the required keys and nothing more, so a test that removes one key knows which key the
// decoder must complain about. Adding an optional key here would weaken the tests that rely on its
// default.
inline QJsonObject minimal(const QString &record)
{
    if (record == QLatin1StringView("User"))
        return parse(R"({"id":"u1","username":"ada","display_name":"Ada","created_at":"2024-03-01T10:00:00Z"})");
    if (record == QLatin1StringView("Server"))
        return parse(R"({"id":"s1","name":"Games","owner_id":"u1","created_at":"2024-03-01T10:00:00Z"})");
    if (record == QLatin1StringView("Channel"))
        return parse(R"({"id":"c1","name":"general","created_at":"2024-03-01T10:00:00Z"})");
    if (record == QLatin1StringView("ChannelCategory"))
        return parse(R"({"id":"k1","server_id":"s1","name":"Text"})");
    if (record == QLatin1StringView("Message"))
        return parse(R"({"id":"m1","channel_id":"c1","author_id":"u1","content":"hi",)"
                     R"("created_at":"2024-03-01T10:00:00Z"})");
    if (record == QLatin1StringView("Attachment"))
        return parse(R"({"id":"a1","filename":"shot.png","content_type":"image/png","size_bytes":2048,)"
                     R"("url":"https://cdn.example/a1"})");
    if (record == QLatin1StringView("Reaction"))
        return parse(R"({"emoji":"👍","count":2})");
    if (record == QLatin1StringView("ServerMemberInfo"))
        return parse(R"({"user_id":"u1"})");
    // These two records have no required key, so the empty object is already their smallest valid
    // form.
    if (record == QLatin1StringView("UserProfile") || record == QLatin1StringView("MutualServerInfo"))
        return {};
    // Ends the process, which is why no return follows. A misspelled record name stops the run
    // instead of passing as an empty object.
    qFatal("no fixture for %s", qPrintable(record));
}

// Decodes by record name and returns the text form, so a caller can also see what was read.
inline QString decode(const QString &record, const QJsonObject &json)
{
    // A JsonFormatError from fromJson passes through to the caller, which is how the failing cases
    // see it.
    if (record == QLatin1StringView("User"))
        return User::fromJson(json).toString();
    if (record == QLatin1StringView("Server"))
        return Server::fromJson(json).toString();
    if (record == QLatin1StringView("Channel"))
        return Channel::fromJson(json).toString();
    if (record == QLatin1StringView("ChannelCategory"))
        return ChannelCategory::fromJson(json).toString();
    if (record == QLatin1StringView("Message"))
        return Message::fromJson(json).toString();
    if (record == QLatin1StringView("Attachment"))
        return Attachment::fromJson(json).toString();
    if (record == QLatin1StringView("Reaction"))
        return Reaction::fromJson(json).toString();
    if (record == QLatin1StringView("ServerMemberInfo"))
        return ServerMemberInfo::fromJson(json).toString();
    if (record == QLatin1StringView("UserProfile"))
        return UserProfile::fromJson(json).toString();
    if (record == QLatin1StringView("MutualServerInfo"))
        return MutualServerInfo::fromJson(json).toString();
    qFatal("no decoder for %s", qPrintable(record));
}

// A message with every field set, nested records included.
inline QJsonObject fullMessage()
{
    // The values are picked to be told apart: the first attachment has a width and height and the
    // second has none, created_at carries milliseconds, edited_at has an offset other than UTC,
    // and the metadata keys are not in alphabetical order. Tests compare against these exact
    // values, so a change here has to be made there too.
    return parse(R"({
        "id": "m2", "channel_id": "c1", "author_id": "u2", "content": "**see** `this`",
        "type": "reply", "reply_to_id": "m1",
        "attachments": [{"id": "a1", "filename": "shot.png", "content_type": "image/png",
                         "size_bytes": 2048, "url": "https://cdn.example/a1", "width": 640, "height": 480},
                        {"id": "a2", "filename": "notes.txt", "content_type": "text/plain",
                         "size_bytes": 12, "url": "https://cdn.example/a2"}],
        "reactions": [{"emoji": "👍", "count": 2, "reacted": true, "user_ids": ["u1", "u2"]}],
        "pinned": true,
        "edited_at": "2024-03-01T10:05:00+05:30",
        "created_at": "2024-03-01T10:00:00.250Z",
        "author_username": "bob", "author_display_name": "Bob", "author_avatar_url": "https://cdn.example/bob",
        "reply_to": {"id": "m1", "channel_id": "c1", "author_id": "u1", "content": "hi",
                     "created_at": "2024-03-01T09:59:00Z"},
        "is_sending": false, "is_failed": true, "nonce": "n-1",
        "metadata": {"kind": "event", "event": "push", "count": 2, "nested": {"list": [1, "two", null]}}
    })");
}

} // namespace RecordFixtures

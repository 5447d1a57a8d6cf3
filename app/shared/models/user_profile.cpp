/*
 * Reads the data behind a profile card, filling gaps with defaults, and gives the profile and its
 * mutual servers a text form and a hash. UserProfile::fromJson reads the plain fields first, then
 * hands each object in the mutual list to MutualServerInfo::fromJson. An error in one of those
 * entries is passed on with its place in the list added.
 */
#include "shared/models/user_profile.h"

#include "shared/models/json_reader.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// A missing id or name becomes an empty string, so code using the entry cannot count on having an
// id.
MutualServerInfo MutualServerInfo::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MutualServerInfo");
    MutualServerInfo server;
    server.id = r.textOr("id", QString());
    server.name = r.textOr("name", QString());
    server.iconUrl = r.optionalText("icon_url");
    return server;
}

QString MutualServerInfo::toString() const
{
    return TextForm("MutualServerInfo").field("id", id).field("name", name).field("iconUrl", iconUrl).done();
}

size_t qHash(const MutualServerInfo &s, size_t seed)
{
    return RecordHash::combine(seed, s.id, s.name, s.iconUrl);
}

UserProfile UserProfile::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "UserProfile");
    UserProfile profile;
    profile.id = r.textOr("id", QString());
    profile.username = r.textOr("username", QString());
    profile.displayName = r.textOr("display_name", QString());
    profile.avatarUrl = r.optionalText("avatar_url");
    profile.bannerUrl = r.optionalText("banner_url");
    profile.bio = r.optionalText("bio");
    // The clamp has to come before the cast, since the cast itself checks nothing: 7 becomes 3 and
    // -1 becomes 0.
    profile.status = static_cast<UserStatus>(std::clamp(r.integerOr("status", 0), 0, 3));
    profile.statusText = r.optionalText("status_text");
    profile.bot = r.boolean("bot");
    // Taken from its own key and not from the list's length, so a total of 12 may stand beside a
    // list of 5.
    profile.mutualServers = r.integerOr("mutual_servers", 0);
    const QJsonArray mutual = r.array("mutual_server_list");
    for (qsizetype i = 0; i < mutual.size(); ++i) {
        // Skipped elements leave no gap in the result, so positions in mutualServerList can differ
        // from those in the JSON array.
        if (!mutual.at(i).isObject())
            continue;
        try {
            profile.mutualServerList.append(MutualServerInfo::fromJson(mutual.at(i).toObject()));
        } catch (const JsonFormatError &e) {
            // The index is the one in the JSON array: if element 0 is skipped and element 1 is
            // malformed, the error names mutual_server_list[1]. Throwing here abandons the whole
            // profile, not just the entry.
            throw e.nestedIn(r.record(), u"mutual_server_list["_s + QString::number(i) + u']');
        }
    }
    profile.createdAt = r.lenientInstant("created_at");
    return profile;
}

QString UserProfile::toString() const
{
    return TextForm("UserProfile")
        .field("id", id)
        .field("username", username)
        .field("displayName", displayName)
        .field("avatarUrl", avatarUrl)
        .field("bannerUrl", bannerUrl)
        .field("bio", bio)
        .field("status", status)
        .field("statusText", statusText)
        .field("bot", bot)
        .field("mutualServers", mutualServers)
        .field("mutualServerList", mutualServerList)
        .field("createdAt", createdAt)
        .done();
}

// Covers the same twelve fields as operator==, including the mutual server list.
size_t qHash(const UserProfile &p, size_t seed)
{
    return RecordHash::combine(seed, p.id, p.username, p.displayName, p.avatarUrl, p.bannerUrl, p.bio, p.status,
                               p.statusText, p.bot, p.mutualServers, p.mutualServerList, p.createdAt);
}

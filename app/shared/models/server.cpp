/*
 * Reads servers and member entries from JSON, writes servers back to JSON, and gives both types a
 * text form and a hash. Reading goes through a JsonReader made with the record's name, using an
 * optional call for each field that may be absent. The field lists here are written out by hand,
 * so a new field has to be added to each of them, whereas the comparison in the header picks it up
 * by itself.
 */
#include "shared/models/server.h"

#include "shared/models/json_reader.h"

using namespace Qt::StringLiterals;

Server Server::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Server");
    Server server;
    server.id = r.text("id");
    server.name = r.text("name");
    server.iconUrl = r.optionalText("icon_url");
    server.ownerId = r.text("owner_id");
    server.inviteCode = r.optionalText("invite_code");
    server.isMember = r.boolean("is_member");
    server.memberCount = r.optionalInteger("member_count");
    server.createdAt = r.instant("created_at");
    return server;
}

// Uses the same eight keys that fromJson reads, so a key renamed in one has to be renamed in the
// other or a server will not survive a round trip.
QJsonObject Server::toJson() const
{
    using RecordJson::of;
    return {
        {u"id"_s, of(id)},
        {u"name"_s, of(name)},
        {u"icon_url"_s, of(iconUrl)},
        {u"owner_id"_s, of(ownerId)},
        {u"invite_code"_s, of(inviteCode)},
        {u"is_member"_s, of(isMember)},
        {u"member_count"_s, of(memberCount)},
        {u"created_at"_s, of(createdAt)},
    };
}

// Labels carry the C++ field names, not the JSON keys: iconUrl here is icon_url on the wire.
QString Server::toString() const
{
    return TextForm("Server")
        .field("id", id)
        .field("name", name)
        .field("iconUrl", iconUrl)
        .field("ownerId", ownerId)
        .field("inviteCode", inviteCode)
        .field("isMember", isMember)
        .field("memberCount", memberCount)
        .field("createdAt", createdAt)
        .done();
}

// Mixes in the same eight fields that operator== compares, so equal servers get equal hashes for a
// given seed. Hashing something the comparison ignores would break QHash lookups.
size_t qHash(const Server &s, size_t seed)
{
    return RecordHash::combine(seed, s.id, s.name, s.iconUrl, s.ownerId, s.inviteCode, s.isMember, s.memberCount,
                               s.createdAt);
}

ServerMemberInfo ServerMemberInfo::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ServerMemberInfo");
    ServerMemberInfo member;
    member.userId = r.text("user_id");
    member.username = r.optionalText("username");
    member.displayName = r.optionalText("display_name");
    member.avatarUrl = r.optionalText("avatar_url");
    // Falls back to 0 and is not clamped here, unlike the status of a UserProfile, so code that
    // uses it must cope with numbers outside 0..3.
    member.status = r.wholeNumberOr("status", 0);
    member.nickname = r.optionalText("nickname");
    member.roleId = r.optionalText("role_id");
    return member;
}

QString ServerMemberInfo::toString() const
{
    return TextForm("ServerMemberInfo")
        .field("userId", userId)
        .field("username", username)
        .field("displayName", displayName)
        .field("avatarUrl", avatarUrl)
        .field("status", status)
        .field("nickname", nickname)
        .field("roleId", roleId)
        .done();
}

size_t qHash(const ServerMemberInfo &m, size_t seed)
{
    return RecordHash::combine(seed, m.userId, m.username, m.displayName, m.avatarUrl, m.status, m.nickname,
                               m.roleId);
}

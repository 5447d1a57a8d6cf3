/*
 * Turns the backend's conversation JSON into records, and the records into the maps that views
 * read. A conversation's own id and type are checked while parsing, but its members stay raw JSON
 * whose keys are tested only when they are read. The peer is not stored: it is picked again for
 * each map from the id of the user looking, and the peer id, initials name and avatar in that map
 * all come from it.
 */
#include "features/dms/domain/dm_records.h"

#include "shared/models/json_reader.h"

#include <QJsonArray>
#include <cmath>

using namespace Qt::StringLiterals;

DmInfo DmInfo::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "DmInfo");
    DmInfo dm;
    dm.id = r.text("id");
    // Only its type is checked: a conversation's kind shows in its members, not in this number.
    const QJsonValue type = json.value(u"type"_s);
    if (!type.isUndefined() && !type.isNull() && !type.isDouble())
        throw JsonFormatError(u"DmInfo"_s, u"type"_s, u"is not a number"_s);
    dm.name = r.textOr("name", u"Direct Message"_s);
    // An element that is not an object becomes an empty one, so it still counts in memberCount.
    for (const QJsonValue &member : r.array("members"))
        dm.members << member.toObject();
    return dm;
}

QJsonObject DmInfo::peer(const QString &selfId) const
{
    // With members a and b seen from a, this returns b. When a is the only member the loop finds
    // nobody and the fallback returns a.
    for (const QJsonObject &member : members) {
        if (member.value(u"user_id"_s).toString() != selfId)
            return member;
    }
    return members.isEmpty() ? QJsonObject() : members.first();
}

QVariantMap DmInfo::toVariant(const QString &selfId) const
{
    const QJsonObject other = peer(selfId);
    const QJsonValue avatar = other.value(u"avatar_url"_s);
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"peer"_s, other.toVariantMap()},
        {u"peerUserId"_s, other.value(u"user_id"_s).toString()},
        {u"peerInitialsName"_s, dmPeerInitialsName(other)},
        {u"peerAvatarUrl"_s, avatar.isString() ? avatar.toString() : QString()},
        {u"memberCount"_s, members.size()},
    };
}

int dmPeerPresence(const QJsonObject &peer, const QVariantMap &livePresence)
{
    const QJsonValue userId = peer.value(u"user_id"_s);
    if (!userId.isString())
        return -1;
    const auto live = livePresence.constFind(userId.toString());
    // A live entry wins and is passed on as it is; the range check below covers only the peer's
    // own status.
    if (live != livePresence.constEnd())
        return live->toInt();
    const QJsonValue status = peer.value(u"status"_s);
    if (!status.isDouble())
        return -1;
    const double value = status.toDouble();
    // 2 passes and is returned; 2.5, -1 and 4 all give -1.
    if (value != std::floor(value) || value < 0 || value > 3)
        return -1;
    return static_cast<int>(value);
}

QString dmPeerInitialsName(const QJsonObject &peer)
{
    for (const QString &key : {u"display_name"_s, u"username"_s}) {
        const QJsonValue value = peer.value(key);
        if (value.isString())
            return value.toString();
    }
    return u"?"_s;
}

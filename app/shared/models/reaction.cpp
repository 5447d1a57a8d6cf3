/*
 * Converts an aggregated emoji reaction between JSON and the Reaction struct, with a text form and
 * a hash over the same four fields.
 */
#include "shared/models/reaction.h"

#include "shared/models/json_reader.h"

using namespace Qt::StringLiterals;

Reaction Reaction::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Reaction");
    Reaction reaction;
    reaction.emoji = r.text("emoji");
    // A fraction is cut, so 2.9 reads as 2; nothing here compares the count with the number of
    // user ids.
    reaction.count = r.integer("count");
    reaction.reacted = r.boolean("reacted");
    // An absent or null list reads as empty.
    reaction.userIds = r.texts("user_ids");
    return reaction;
}

QJsonObject Reaction::toJson() const
{
    using RecordJson::of;
    return {
        {u"emoji"_s, of(emoji)},
        {u"count"_s, of(count)},
        {u"reacted"_s, of(reacted)},
        {u"user_ids"_s, of(userIds)},
    };
}

QString Reaction::toString() const
{
    return TextForm("Reaction")
        .field("emoji", emoji)
        .field("count", count)
        .field("reacted", reacted)
        .field("userIds", userIds)
        .done();
}

size_t qHash(const Reaction &r, size_t seed)
{
    return RecordHash::combine(seed, r.emoji, r.count, r.reacted, r.userIds);
}

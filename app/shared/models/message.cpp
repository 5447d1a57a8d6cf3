/*
 * Converts a chat message between backend JSON and the Message struct, and gives it a text form,
 * QML accessors and a hash. fromJson reads the fields through one JsonReader and throws on the
 * first unacceptable one, so a half-filled message never reaches the caller. toJson writes the
 * same snake_case keys, so the two lists must change together, whereas toString uses the C++
 * member names.
 */
#include "shared/models/message.h"

#include "shared/models/json_reader.h"

using namespace Qt::StringLiterals;

Message Message::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Message");
    Message message;
    message.id = r.text("id");
    message.channelId = r.text("channel_id");
    message.authorId = r.text("author_id");
    message.content = r.text("content");
    message.type = r.messageType("type");
    message.replyToId = r.optionalText("reply_to_id");
    message.attachments = r.records<Attachment>("attachments");
    // An absent list becomes empty, but one bad element rejects the whole message, with a path
    // such as "reactions[0].count".
    message.reactions = r.records<Reaction>("reactions");
    message.pinned = r.boolean("pinned");
    message.editedAt = r.optionalLocalInstant("edited_at");
    message.createdAt = r.localInstant("created_at");
    message.authorUsername = r.optionalText("author_username");
    message.authorDisplayName = r.optionalText("author_display_name");
    message.authorAvatarUrl = r.optionalText("author_avatar_url");
    // Calls this function again for the quoted message, as deep as the JSON nests. A missing id
    // inside is reported as "reply_to.id" of the outer Message.
    message.replyTo = r.optionalRecord<Message>("reply_to");
    message.isSending = r.boolean("is_sending");
    message.isFailed = r.boolean("is_failed");
    message.nonce = r.optionalText("nonce");
    message.metadata = r.optionalObject("metadata");
    return message;
}

QJsonObject Message::toJson() const
{
    using RecordJson::of;
    // Absent optional fields are written as null instead of being left out; fromJson reads null
    // back as absent.
    return {
        {u"id"_s, of(id)},
        {u"channel_id"_s, of(channelId)},
        {u"author_id"_s, of(authorId)},
        {u"content"_s, of(content)},
        {u"type"_s, of(type)},
        {u"reply_to_id"_s, of(replyToId)},
        {u"attachments"_s, of(attachments)},
        {u"reactions"_s, of(reactions)},
        {u"pinned"_s, of(pinned)},
        {u"edited_at"_s, of(editedAt)},
        {u"created_at"_s, of(createdAt)},
        {u"author_username"_s, of(authorUsername)},
        {u"author_display_name"_s, of(authorDisplayName)},
        {u"author_avatar_url"_s, of(authorAvatarUrl)},
        {u"reply_to"_s, of(replyTo)},
        {u"is_sending"_s, of(isSending)},
        {u"is_failed"_s, of(isFailed)},
        {u"nonce"_s, of(nonce)},
        {u"metadata"_s, of(metadata)},
    };
}

QString Message::toString() const
{
    return TextForm("Message")
        .field("id", id)
        .field("channelId", channelId)
        .field("authorId", authorId)
        .field("content", content)
        .field("type", type)
        .field("replyToId", replyToId)
        .field("attachments", attachments)
        .field("reactions", reactions)
        .field("pinned", pinned)
        .field("editedAt", editedAt)
        .field("createdAt", createdAt)
        .field("authorUsername", authorUsername)
        .field("authorDisplayName", authorDisplayName)
        .field("authorAvatarUrl", authorAvatarUrl)
        .field("replyTo", replyTo)
        .field("isSending", isSending)
        .field("isFailed", isFailed)
        .field("nonce", nonce)
        .field("metadata", metadata)
        .done();
}

QVariant Message::replyToOrNull() const
{
    // RecordQml::of accepts only std::optional, and replyTo is an OptionalRecord, so the null case
    // is spelled out. A QVariant holding nullptr reaches QML as null, not undefined.
    return replyTo ? QVariant::fromValue(*replyTo) : QVariant::fromValue(nullptr);
}

QVariant Message::metadataOrNull() const
{
    return metadata ? QVariant(metadata->toVariantMap()) : QVariant::fromValue(nullptr);
}

size_t qHash(const Message &m, size_t seed)
{
    // Covers the same fields as the defaulted operator==, so equal messages hash alike. Each step
    // mixes in the previous result, so the order of the arguments matters.
    return RecordHash::combine(seed, m.id, m.channelId, m.authorId, m.content, m.type, m.replyToId, m.attachments,
                               m.reactions, m.pinned, m.editedAt, m.createdAt, m.authorUsername,
                               m.authorDisplayName, m.authorAvatarUrl, m.replyTo, m.isSending, m.isFailed,
                               m.nonce, m.metadata);
}

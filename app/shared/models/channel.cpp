/*
 * Converts channels, and the categories that hold them, to and from JSON, to text and to hashes. A
 * category takes its channels along in each of these, so a change to how a channel is read or
 * written also shows in the category's form. The field lists are kept by hand and have to stay in
 * step with the members in the header.
 */
#include "shared/models/channel.h"

#include "shared/models/json_reader.h"

using namespace Qt::StringLiterals;

Channel Channel::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Channel");
    Channel channel;
    channel.id = r.text("id");
    channel.serverId = r.optionalText("server_id");
    channel.name = r.text("name");
    channel.type = r.channelType("type");
    channel.categoryId = r.optionalText("category_id");
    channel.topic = r.optionalText("topic");
    // Position and unread count fall back to 0, the value the members also start with.
    channel.position = r.integerOr("position", 0);
    channel.unreadCount = r.integerOr("unread_count", 0);
    channel.lastMessageId = r.optionalText("last_message_id");
    channel.lastMessageAt = r.optionalInstant("last_message_at");
    channel.createdAt = r.instant("created_at");
    return channel;
}

// The keys must stay the ones fromJson reads, or a written channel could not be read back:
// serverId travels as "server_id".
QJsonObject Channel::toJson() const
{
    using RecordJson::of;
    return {
        {u"id"_s, of(id)},
        {u"server_id"_s, of(serverId)},
        {u"name"_s, of(name)},
        {u"type"_s, of(type)},
        {u"category_id"_s, of(categoryId)},
        {u"topic"_s, of(topic)},
        {u"position"_s, of(position)},
        {u"unread_count"_s, of(unreadCount)},
        {u"last_message_id"_s, of(lastMessageId)},
        {u"last_message_at"_s, of(lastMessageAt)},
        {u"created_at"_s, of(createdAt)},
    };
}

QString Channel::toString() const
{
    return TextForm("Channel")
        .field("id", id)
        .field("serverId", serverId)
        .field("name", name)
        .field("type", type)
        .field("categoryId", categoryId)
        .field("topic", topic)
        .field("position", position)
        .field("unreadCount", unreadCount)
        .field("lastMessageId", lastMessageId)
        .field("lastMessageAt", lastMessageAt)
        .field("createdAt", createdAt)
        .done();
}

// Covers the same fields as operator==, the unread count included. A channel used as a hash key
// therefore stands for one exact state, and a copy with another unread count is a different key.
size_t qHash(const Channel &c, size_t seed)
{
    return RecordHash::combine(seed, c.id, c.serverId, c.name, c.type, c.categoryId, c.topic, c.position,
                               c.unreadCount, c.lastMessageId, c.lastMessageAt, c.createdAt);
}

ChannelCategory ChannelCategory::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ChannelCategory");
    ChannelCategory category;
    category.id = r.text("id");
    // Required here, whereas a channel's own server id is optional.
    category.serverId = r.text("server_id");
    category.name = r.text("name");
    category.position = r.integerOr("position", 0);
    category.channels = r.records<Channel>("channels");
    return category;
}

QJsonObject ChannelCategory::toJson() const
{
    using RecordJson::of;
    return {
        {u"id"_s, of(id)},
        {u"server_id"_s, of(serverId)},
        {u"name"_s, of(name)},
        {u"position"_s, of(position)},
        {u"channels"_s, of(channels)},
    };
}

QString ChannelCategory::toString() const
{
    return TextForm("ChannelCategory")
        .field("id", id)
        .field("serverId", serverId)
        .field("name", name)
        .field("position", position)
        .field("channels", channels)
        .done();
}

// The whole channel list takes part, matching the equality, under which two categories differ as
// soon as one of their channels does.
size_t qHash(const ChannelCategory &c, size_t seed)
{
    return RecordHash::combine(seed, c.id, c.serverId, c.name, c.position, c.channels);
}

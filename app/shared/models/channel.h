/*
 * Defines two value records, a channel and a category that holds its channels by value. C++ works
 * on the public members and derives changed copies with with(), while QML reads constant
 * properties. Members that QML cannot take directly, such as optionals, the channel type and the
 * channel list, go through private getters that convert them.
 */
#pragma once

#include "shared/models/record_enums.h"
#include "shared/models/record_support.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <optional>

// A channel of a server, or a direct-message channel (no server id).
struct Channel {
    // A gadget cannot emit signals, so the properties are CONSTANT and a binding sees a change
    // only when it is handed a new channel value.
    Q_GADGET
    QML_VALUE_TYPE(channel)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QVariant serverId READ serverIdOrNull CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString type READ typeName CONSTANT)
    Q_PROPERTY(QVariant categoryId READ categoryIdOrNull CONSTANT)
    Q_PROPERTY(QVariant topic READ topicOrNull CONSTANT)
    Q_PROPERTY(int position MEMBER position CONSTANT)
    Q_PROPERTY(int unreadCount MEMBER unreadCount CONSTANT)
    Q_PROPERTY(QVariant lastMessageId READ lastMessageIdOrNull CONSTANT)
    Q_PROPERTY(QVariant lastMessageAt READ lastMessageAtOrNull CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)

public:
    // Q_GADGET leaves the access at private, so the public: above is needed even in a struct.
    QString id;
    std::optional<QString> serverId;
    QString name;
    ChannelType type = ChannelType::text;
    std::optional<QString> categoryId;
    std::optional<QString> topic;
    int position = 0;
    int unreadCount = 0;
    std::optional<QString> lastMessageId;
    std::optional<QDateTime> lastMessageAt;
    QDateTime createdAt;

    static Channel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // Only the named member differs in the copy: c.with(&Channel::unreadCount, 0) gives the same
    // channel with nothing unread, and c itself keeps its count.
    template <typename T, typename V>
    Channel with(T Channel::*field, V &&value) const
    {
        Channel copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const Channel &) const = default;

private:
    QVariant serverIdOrNull() const { return RecordQml::of(serverId); }
    // QML sees the type as its name in text, not as a number.
    QString typeName() const { return enumName(type); }
    QVariant categoryIdOrNull() const { return RecordQml::of(categoryId); }
    QVariant topicOrNull() const { return RecordQml::of(topic); }
    QVariant lastMessageIdOrNull() const { return RecordQml::of(lastMessageId); }
    QVariant lastMessageAtOrNull() const { return RecordQml::of(lastMessageAt); }
};

// A named group of a server's channels, in the backend's order.
struct ChannelCategory {
    Q_GADGET
    QML_VALUE_TYPE(channelCategory)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString serverId MEMBER serverId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int position MEMBER position CONSTANT)
    Q_PROPERTY(QVariantList channels READ channelList CONSTANT)

public:
    QString id;
    QString serverId;
    QString name;
    int position = 0;
    QList<Channel> channels;

    static ChannelCategory fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // Replaces a member as a whole. To alter one channel, build the changed list first and pass
    // that for channels.
    template <typename T, typename V>
    ChannelCategory with(T ChannelCategory::*field, V &&value) const
    {
        ChannelCategory copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const ChannelCategory &) const = default;

private:
    // The conversion runs on each read of the property, so QML code that loops over the channels
    // does better to read it once.
    QVariantList channelList() const { return RecordQml::listOf(channels); }
};

size_t qHash(const Channel &channel, size_t seed = 0);
size_t qHash(const ChannelCategory &category, size_t seed = 0);

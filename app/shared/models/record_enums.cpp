/*
 * Maps the record enums to their names and back. Channel and message types each have one table
 * that serves both directions, so a name written to JSON is also the one accepted when reading;
 * statuses get their names from a switch and are read back from an integer index.
 */
#include "shared/models/record_enums.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const std::array<std::pair<ChannelType, QString>, 7> &channelTypeNames()
{
    // The size must equal the number of rows: a larger one would add value-initialised pairs of
    // text and an empty name, and an empty name would then be accepted.
    static const std::array<std::pair<ChannelType, QString>, 7> names{{
        {ChannelType::text, u"text"_s},
        {ChannelType::voice, u"voice"_s},
        {ChannelType::announcement, u"announcement"_s},
        {ChannelType::forum, u"forum"_s},
        {ChannelType::dm, u"dm"_s},
        {ChannelType::groupDm, u"groupDm"_s},
        {ChannelType::game, u"game"_s},
    }};
    return names;
}

const std::array<std::pair<MessageType, QString>, 3> &messageTypeNames()
{
    static const std::array<std::pair<MessageType, QString>, 3> names{{
        {MessageType::defaultMsg, u"defaultMsg"_s},
        {MessageType::system, u"system"_s},
        {MessageType::reply, u"reply"_s},
    }};
    return names;
}

template <typename E, std::size_t N>
QString nameIn(const std::array<std::pair<E, QString>, N> &names, E value)
{
    for (const auto &[e, name] : names)
        if (e == value)
            return name;
    return {};
}

template <typename E, std::size_t N>
std::optional<E> valueIn(const std::array<std::pair<E, QString>, N> &names, QStringView name)
{
    // The match is exact and case-sensitive, so "groupdm" finds nothing.
    for (const auto &[e, n] : names)
        if (n == name)
            return e;
    return std::nullopt;
}

} // namespace

QString enumName(ChannelType type) { return nameIn(channelTypeNames(), type); }
QString enumName(MessageType type) { return nameIn(messageTypeNames(), type); }

QString enumName(UserStatus status)
{
    switch (status) {
    case UserStatus::offline: return u"offline"_s;
    case UserStatus::online: return u"online"_s;
    case UserStatus::idle: return u"idle"_s;
    case UserStatus::dnd: return u"dnd"_s;
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

std::optional<ChannelType> channelTypeFromName(QStringView name) { return valueIn(channelTypeNames(), name); }
std::optional<MessageType> messageTypeFromName(QStringView name) { return valueIn(messageTypeNames(), name); }

std::optional<UserStatus> userStatusFromIndex(qint64 index)
{
    // The limit 3 is the index of dnd; a further status needs it raised, or its index is rejected.
    if (index < 0 || index > 3)
        return std::nullopt;
    return static_cast<UserStatus>(index);
}

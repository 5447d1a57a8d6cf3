#pragma once

#include <QString>
#include <optional>

// Presence of a person. The backend sends the index as a JSON integer.
enum class UserStatus { offline = 0, online = 1, idle = 2, dnd = 3 };

// The kind of a channel. The backend sends the name as text.
enum class ChannelType { text, voice, announcement, forum, dm, groupDm, game };

// The kind of a message. The backend sends the name as text.
enum class MessageType { defaultMsg, system, reply };

// Names as they appear in JSON and in the records' text form.
QString enumName(ChannelType type);
QString enumName(MessageType type);
QString enumName(UserStatus status);

// None for a form the backend does not define.
std::optional<ChannelType> channelTypeFromName(QStringView name);
std::optional<MessageType> messageTypeFromName(QStringView name);
std::optional<UserStatus> userStatusFromIndex(qint64 index);

/*
 * Maps a presence status, given as a name or a number, to the size and colour of an avatar's dot.
 */
#include "shared/widgets/user_avatar.h"

double avatarDotSize(double avatarSize) { return avatarSize * 0.35; }

QColor presenceDotColor(std::optional<UserStatus> status, const KorvaColors &colors)
{
    if (!status)
        return {};
    switch (*status) {
    case UserStatus::online: return colors.statusOnline;
    case UserStatus::idle: return colors.statusIdle;
    case UserStatus::dnd: return colors.statusDnd;
    case UserStatus::offline: return colors.statusOffline;
    }
    // Reached only by a value outside the listed statuses, which gets no dot either.
    return {};
}

std::optional<UserStatus> presenceOf(const QVariant &status)
{
    if (!status.isValid() || status.isNull())
        return std::nullopt;
    if (status.typeId() == QMetaType::QString) {
        for (UserStatus s : {UserStatus::offline, UserStatus::online, UserStatus::idle, UserStatus::dnd}) {
            // Names must match exactly, including case.
            if (enumName(s) == status.toString())
                return s;
        }
        return std::nullopt;
    }
    bool ok = false;
    const double index = status.toDouble(&ok);
    // JS numbers may arrive as doubles, so 1.0 is accepted as index 1, while 1.5 means no status.
    if (!ok || index != qint64(index))
        return std::nullopt;
    return userStatusFromIndex(qint64(index));
}

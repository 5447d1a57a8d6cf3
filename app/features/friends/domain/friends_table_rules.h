#pragma once

#include "features/friends/domain/friend_records.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The rules of the friends table: what each segment lists and counts, and how rows are worded.
namespace FriendsTable {

// Friends with live presence laid over their stored status (user id to status index).
QList<FriendInfo> decorated(const QList<FriendInfo> &friends, const QHash<QString, int> &presence);
// Online, idle and do-not-disturb all count as online.
QList<FriendInfo> online(const QList<FriendInfo> &decoratedFriends);

struct SegmentCounts {
    int all = 0;
    int online = 0;
    int pending = 0;
    int blocked = 0;
    bool operator==(const SegmentCounts &) const = default;
};
// Counts ignore the filter text.
SegmentCounts segmentCounts(const QList<FriendInfo> &decoratedFriends, int pendingCount, int blockedCount);

// Empty filter: everything matches; otherwise the lower-cased display name or user name contains it.
bool matchesFilter(const std::optional<QString> &displayName, const QString &username, const QString &filter);
template <typename R>
QList<R> filtered(const QList<R> &rows, const QString &filter)
{
    QList<R> out;
    for (const R &row : rows)
        if (matchesFilter(row.displayName, row.username, filter))
            out << row;
    return out;
}
// Filtered, then online before offline, each group by lower-cased name; ties keep their order.
QList<FriendInfo> friendRows(const QList<FriendInfo> &friends, const QString &filter);

// "just now", "5m ago", "3h ago", "2d ago", "4mo ago", "1y ago"; "—" without a time.
QString relativeTime(const QDateTime &now, const std::optional<QDateTime> &time);
// The status column: the status text when there is one, else the status's own label.
QString statusLabel(int status, const std::optional<QString> &statusText);
QString mutualServersText(int count);
QString lastSeenText(const QDateTime &now, const FriendInfo &info);

} // namespace FriendsTable

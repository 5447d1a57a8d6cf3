/*
 * Works out what the friends table shows, as plain functions that keep no state: row lists, counts
 * and display texts. Stored friends go through decorated first, and its output feeds online,
 * segmentCounts and friendRows, which judge a friend by the status field alone. The time texts
 * take the current moment as an argument, so equal input gives equal wording.
 */
#include "features/friends/domain/friends_table_rules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace FriendsTable {

QList<FriendInfo> decorated(const QList<FriendInfo> &friends, const QHash<QString, int> &presence)
{
    QList<FriendInfo> out;
    out.reserve(friends.size());
    for (const FriendInfo &info : friends) {
        // A live entry wins even when it is 0, so a friend stored as online turns offline; a
        // friend missing from presence keeps the stored status.
        const auto live = presence.constFind(info.userId);
        out << (live == presence.cend() ? info : info.withStatus(*live));
    }
    return out;
}

QList<FriendInfo> online(const QList<FriendInfo> &decoratedFriends)
{
    QList<FriendInfo> out;
    for (const FriendInfo &info : decoratedFriends)
        if (info.status > 0)
            out << info;
    return out;
}

SegmentCounts segmentCounts(const QList<FriendInfo> &decoratedFriends, int pendingCount, int blockedCount)
{
    return {int(decoratedFriends.size()), int(online(decoratedFriends).size()), pendingCount, blockedCount};
}

bool matchesFilter(const std::optional<QString> &displayName, const QString &username, const QString &filter)
{
    if (filter.isEmpty())
        return true;
    const QString needle = filter.toLower();
    return displayName.value_or(QString()).toLower().contains(needle) || username.toLower().contains(needle);
}

QList<FriendInfo> friendRows(const QList<FriendInfo> &friends, const QString &filter)
{
    QList<FriendInfo> rows = filtered(friends, filter);
    std::stable_sort(rows.begin(), rows.end(), [](const FriendInfo &a, const FriendInfo &b) {
        // Only being above 0 counts here, so a friend with status 3 can stand above one with
        // status 1 when the name comes first.
        const bool aOnline = a.status > 0;
        const bool bOnline = b.status > 0;
        if (aOnline != bOnline)
            return aOnline;
        return a.name().toLower() < b.name().toLower();
    });
    return rows;
}

QString relativeTime(const QDateTime &now, const std::optional<QDateTime> &time)
{
    if (!time)
        return u"—"_s;
    // A time ahead of now gives negative seconds, which fall under one minute and read "just now".
    const qint64 seconds = time->secsTo(now);
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return u"just now"_s;
    if (minutes < 60)
        return u"%1m ago"_s.arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return u"%1h ago"_s.arg(hours);
    const qint64 days = hours / 24;
    if (days < 30)
        return u"%1d ago"_s.arg(days);
    const qint64 months = days / 30;
    // A month is 30 days and a year 365, so 360 days make 12 months but 0 years; max lifts that to
    // "1y ago".
    if (months > 11)
        return u"%1y ago"_s.arg(std::max<qint64>(1, days / 365));
    return u"%1mo ago"_s.arg(months);
}

QString statusLabel(int status, const std::optional<QString> &statusText)
{
    // Text made only of spaces counts as none, while a real text is returned untrimmed.
    if (statusText && !statusText->trimmed().isEmpty())
        return *statusText;
    switch (status) {
    case 1: return u"Online"_s;
    case 2: return u"Idle"_s;
    case 3: return u"Do not disturb"_s;
    default: return u"Offline"_s;
    }
}

QString mutualServersText(int count)
{
    if (count <= 0)
        return u"None"_s;
    return count == 1 ? u"1 server"_s : u"%1 servers"_s.arg(count);
}

QString lastSeenText(const QDateTime &now, const FriendInfo &info)
{
    return info.status > 0 ? u"now"_s : relativeTime(now, info.lastSeen);
}

} // namespace FriendsTable

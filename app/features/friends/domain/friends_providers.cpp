/*
 * Implements the load cycle shared by the fetched lists, and the friends, requests and blocked
 * lists built on it. A reload publishes "loading", waits for the server, hands the array to the
 * subclass's store step, then publishes data or an error. Actions talk to the server first and
 * touch local state only after it answered, either by editing the list and publishing that, or by
 * loading again. A generation counter, raised by reloads and edits alike, decides whether an
 * answer still counts.
 */
#include "features/friends/domain/friends_providers.h"

#include "core/network/api_client.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

FetchedListHolder::FetchedListHolder(ApiClient &api, QString path, QString arrayKey, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_path(std::move(path))
    , m_arrayKey(std::move(arrayKey))
{
}

void FetchedListHolder::refresh()
{
    // The task is dropped on purpose: the coroutine runs on without it, and load failures end up
    // in the error state rather than being thrown.
    reload();
}

QCoro::Task<> FetchedListHolder::reload()
{
    QPointer<FetchedListHolder> self(this);
    // Each load remembers its own number. If a first load takes 1 and a second takes 2, the first
    // answer finds 1 != 2 and is ignored, however late it arrives.
    const quint64 generation = ++m_generation;
    m_status = LoadStatus::loading;
    emit changed();
    try {
        const ApiResponse response = co_await m_api.get(m_path);
        // The pointer is tested first, because reading m_generation needs a living object.
        if (!self || generation != m_generation)
            co_return;
        // Runs inside the try, so a record that store() refuses by throwing ends in the error
        // state like a network failure, with m_hasValue unchanged.
        store(response.data[m_arrayKey].toArray());
        m_hasValue = true;
        m_status = LoadStatus::data;
        m_error = {};
    } catch (...) {
        // A failure of an outdated load is dropped too, or it would put an error over newer data.
        if (!self || generation != m_generation)
            co_return;
        m_error = CaughtError::current();
        m_status = LoadStatus::error;
    }
    emit changed();
}

void FetchedListHolder::publishEdit()
{
    // An edit settles the list: a load still under way would bring back what was just removed.
    ++m_generation;
    m_hasValue = true;
    m_status = LoadStatus::data;
    m_error = {};
    emit changed();
}

FriendsNotifier::FriendsNotifier(ApiClient &api, QObject *parent)
    : FetchedListHolder(api, u"/friends"_s, u"friends"_s, parent)
{
}

void FriendsNotifier::store(const QJsonArray &elements)
{
    // Clearing first is fine here because FriendInfo::fromJson does not throw, so the list cannot
    // be left half filled.
    m_friends.clear();
    for (const QJsonValue &element : elements)
        m_friends << FriendInfo::fromJson(element.toObject());
}

QCoro::Task<> FriendsNotifier::removeFriend(QString userId)
{
    QPointer<FriendsNotifier> self(this);
    // If the server refuses, the exception leaves here for the caller and the list stays
    // untouched. The id is taken by value, so it outlives the wait.
    co_await m_api.deleteResource(u"/friends/%1/remove"_s.arg(userId));
    if (!self)
        co_return;
    m_friends.removeIf([&](const FriendInfo &f) { return f.userId == userId; });
    publishEdit();
}

PendingRequestsNotifier::PendingRequestsNotifier(ApiClient &api, FriendsNotifier &friends, QObject *parent)
    : FetchedListHolder(api, u"/friends/pending"_s, u"requests"_s, parent)
    , m_friends(friends)
{
}

void PendingRequestsNotifier::store(const QJsonArray &elements)
{
    m_requests.clear();
    for (const QJsonValue &element : elements)
        m_requests << PendingRequest::fromJson(element.toObject());
}

void PendingRequestsNotifier::drop(const QString &friendshipId)
{
    m_requests.removeIf([&](const PendingRequest &r) { return r.friendshipId == friendshipId; });
    // Publishes even when no request matched, which also cancels any load under way.
    publishEdit();
}

QCoro::Task<> PendingRequestsNotifier::sendRequest(QString username)
{
    QPointer<PendingRequestsNotifier> self(this);
    const QJsonObject body{{u"username"_s, username}};
    co_await m_api.post(u"/friends/request"_s, body);
    // The new request's record is not built locally, so the list is fetched again, and the caller
    // waits for that.
    if (self)
        co_await reload();
}

QCoro::Task<> PendingRequestsNotifier::acceptRequest(QString friendshipId)
{
    QPointer<PendingRequestsNotifier> self(this);
    co_await m_api.post(u"/friends/%1/accept"_s.arg(friendshipId));
    if (!self)
        co_return;
    drop(friendshipId);
    // Starts the friend list's load without waiting for it. The reference is still valid, as the
    // module destroys this list before the friend list.
    m_friends.refresh();
}

QCoro::Task<> PendingRequestsNotifier::rejectRequest(QString friendshipId)
{
    QPointer<PendingRequestsNotifier> self(this);
    co_await m_api.deleteResource(u"/friends/%1/reject"_s.arg(friendshipId));
    if (self)
        drop(friendshipId);
}

BlockedUsersNotifier::BlockedUsersNotifier(ApiClient &api, FriendsNotifier &friends, PendingRequestsNotifier &pending,
                                           QObject *parent)
    : FetchedListHolder(api, u"/friends/blocked"_s, u"blocked"_s, parent)
    , m_friends(friends)
    , m_pending(pending)
{
}

void BlockedUsersNotifier::store(const QJsonArray &elements)
{
    m_blocked.clear();
    for (const QJsonValue &element : elements)
        m_blocked << FriendInfo::fromJson(element.toObject());
}

QCoro::Task<> BlockedUsersNotifier::block(QString userId)
{
    QPointer<BlockedUsersNotifier> self(this);
    const QJsonObject body{{u"user_id"_s, userId}};
    co_await m_api.post(u"/friends/block"_s, body);
    if (!self)
        co_return;
    // These two loads run on their own; only the blocked list's reload is awaited. A reload that
    // fails shows in that list's status and does not make the block itself fail.
    m_friends.refresh();
    m_pending.refresh();
    co_await reload();
}

QCoro::Task<> BlockedUsersNotifier::unblock(QString userId)
{
    QPointer<BlockedUsersNotifier> self(this);
    co_await m_api.deleteResource(u"/friends/block/%1"_s.arg(userId));
    if (!self)
        co_return;
    // Only the blocked list changes; friends and requests are not loaded again.
    m_blocked.removeIf([&](const FriendInfo &f) { return f.userId == userId; });
    publishEdit();
}

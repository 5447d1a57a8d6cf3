/*
 * Owns the three friends lists, creates each on first use, and wraps their actions as promises for
 * QML. The lists depend on each other: requests hold a reference to the friend list, and the
 * blocked list holds references to both others. Creation therefore pulls in the lists a list
 * needs, and teardown runs in the opposite order. Server events reload the friend list or the
 * requests only if they already exist, and a reset drops all three before telling QML to read
 * again.
 */
#include "features/friends/domain/friends_module.h"

#include "core/network/api_client.h"
#include "core/state/app_container.h"
#include "features/notifications/domain/notifications_notifier.h"
#include "features/servers/domain/view_operation.h"

#include <QJSEngine>
#include <QPointer>

FriendsModule::FriendsModule(ApiClient &api, NotificationsNotifier *events, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
    if (!events)
        return;
    // Lists nobody has looked at yet are not fetched for an event; they load fresh on first use.
    connect(events, &NotificationsNotifier::friendsInvalidated, this, [this] {
        if (m_friends)
            m_friends->refresh();
    });
    connect(events, &NotificationsNotifier::pendingRequestsInvalidated, this, [this] {
        if (m_pending)
            m_pending->refresh();
    });
}

FriendsModule::~FriendsModule()
{
    // The blocked list refers to the other two and the requests refer to the friends, so the
    // dependents have to go first or they would hold dangling references.
    m_blocked.reset();
    m_pending.reset();
    m_friends.reset();
}

FriendsModule *FriendsModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().friends();
    // Keeps the QML engine from deleting a module that the container owns.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

FriendsNotifier *FriendsModule::friendsProvider()
{
    if (!m_friends) {
        m_friends = std::make_unique<FriendsNotifier>(m_api);
        m_friends->refresh();
    }
    return m_friends.get();
}

PendingRequestsNotifier *FriendsModule::pendingRequestsProvider()
{
    if (!m_pending) {
        // Asking for the requests also creates the friend list and starts loading it, because
        // accepting a request refreshes it.
        m_pending = std::make_unique<PendingRequestsNotifier>(m_api, *friendsProvider());
        m_pending->refresh();
    }
    return m_pending.get();
}

BlockedUsersNotifier *FriendsModule::blockedUsersProvider()
{
    if (!m_blocked) {
        // If nothing exists yet, this one call creates all three lists and starts three loads.
        m_blocked = std::make_unique<BlockedUsersNotifier>(m_api, *friendsProvider(), *pendingRequestsProvider());
        m_blocked->refresh();
    }
    return m_blocked.get();
}

void FriendsModule::reset()
{
    // With nothing to drop there is no signal, so bindings are not made to read, and thereby
    // create, the lists.
    if (!m_friends && !m_pending && !m_blocked)
        return;
    m_blocked.reset();
    m_pending.reset();
    m_friends.reset();
    // Sent once all three are gone; a binding that reacts at once gets new lists, never one about
    // to be destroyed.
    emit providersChanged();
}

QJSValue FriendsModule::removeFriendFromView(const QString &userId)
{
    // The list is looked up now but guarded, as a reset may destroy it before the operation uses
    // it. The action is then skipped and ends with an empty value rather than an error.
    QPointer<FriendsNotifier> friends = friendsProvider();
    return ViewOperation::start(this, [friends, userId]() -> QCoro::Task<QVariant> {
        if (friends)
            co_await friends->removeFriend(userId);
        co_return QVariant();
    });
}

QJSValue FriendsModule::sendRequestFromView(const QString &username)
{
    QPointer<PendingRequestsNotifier> pending = pendingRequestsProvider();
    return ViewOperation::start(this, [pending, username]() -> QCoro::Task<QVariant> {
        if (pending)
            co_await pending->sendRequest(username);
        co_return QVariant();
    });
}

QJSValue FriendsModule::acceptRequestFromView(const QString &friendshipId)
{
    // Going through the getter guarantees that the friend list exists too, which accepting needs
    // in order to refresh it.
    QPointer<PendingRequestsNotifier> pending = pendingRequestsProvider();
    return ViewOperation::start(this, [pending, friendshipId]() -> QCoro::Task<QVariant> {
        if (pending)
            co_await pending->acceptRequest(friendshipId);
        co_return QVariant();
    });
}

QJSValue FriendsModule::rejectRequestFromView(const QString &friendshipId)
{
    QPointer<PendingRequestsNotifier> pending = pendingRequestsProvider();
    return ViewOperation::start(this, [pending, friendshipId]() -> QCoro::Task<QVariant> {
        if (pending)
            co_await pending->rejectRequest(friendshipId);
        co_return QVariant();
    });
}

QJSValue FriendsModule::blockFromView(const QString &userId)
{
    // Uses the list that knows both others, since a block has to refresh friends and requests as
    // well.
    QPointer<BlockedUsersNotifier> blocked = blockedUsersProvider();
    return ViewOperation::start(this, [blocked, userId]() -> QCoro::Task<QVariant> {
        if (blocked)
            co_await blocked->block(userId);
        co_return QVariant();
    });
}

QJSValue FriendsModule::unblockFromView(const QString &userId)
{
    QPointer<BlockedUsersNotifier> blocked = blockedUsersProvider();
    return ViewOperation::start(this, [blocked, userId]() -> QCoro::Task<QVariant> {
        if (blocked)
            co_await blocked->unblock(userId);
        co_return QVariant();
    });
}

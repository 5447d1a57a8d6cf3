#pragma once

#include "features/friends/domain/friends_providers.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <memory>

class ApiClient;
class NotificationsNotifier;

// The friends feature for QML: the friend list, the pending requests and the blocked people of the
// signed-in user, and the actions on them. The lists are made on first use and dropped when
// someone else signs in; friendship events on the user's topic make them load again.
class FriendsModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(FriendsNotifier *friendsProvider READ friendsProvider NOTIFY providersChanged)
    Q_PROPERTY(PendingRequestsNotifier *pendingRequestsProvider READ pendingRequestsProvider NOTIFY providersChanged)
    Q_PROPERTY(BlockedUsersNotifier *blockedUsersProvider READ blockedUsersProvider NOTIFY providersChanged)

public:
    // `events` tells when the server says the lists changed; none in tests that need no events.
    FriendsModule(ApiClient &api, NotificationsNotifier *events, QObject *parent = nullptr);
    ~FriendsModule() override;
    static FriendsModule *create(QQmlEngine *, QJSEngine *);

    FriendsNotifier *friendsProvider();
    PendingRequestsNotifier *pendingRequestsProvider();
    BlockedUsersNotifier *blockedUsersProvider();

    // Forgets every list; the next use loads them for whoever is signed in then.
    void reset();

    // The actions for views: each answers a promise of { ok, value | error } (see ViewOperation).
    Q_INVOKABLE QJSValue removeFriendFromView(const QString &userId);
    Q_INVOKABLE QJSValue sendRequestFromView(const QString &username);
    Q_INVOKABLE QJSValue acceptRequestFromView(const QString &friendshipId);
    Q_INVOKABLE QJSValue rejectRequestFromView(const QString &friendshipId);
    Q_INVOKABLE QJSValue blockFromView(const QString &userId);
    Q_INVOKABLE QJSValue unblockFromView(const QString &userId);

signals:
    void providersChanged();

private:
    ApiClient &m_api;
    // Declared in dependency order, so the ones that hold references go first on destruction.
    std::unique_ptr<FriendsNotifier> m_friends;
    std::unique_ptr<PendingRequestsNotifier> m_pending;
    std::unique_ptr<BlockedUsersNotifier> m_blocked;
};

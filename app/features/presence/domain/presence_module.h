#pragma once

#include "features/presence/domain/user_presence.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <functional>
#include <memory>

class ApiClient;
class FriendsModule;
class RealtimeManager;
class ServerSession;

// The presence feature for QML: the live presence map and what the person menu and the profile card
// read (who is signed in, the friend lists, the server member lists). The map is made on first use
// and starts over whenever someone else signs in.
class PresenceModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(UserPresenceNotifier *userPresenceProvider READ userPresenceProvider CONSTANT)

public:
    // `ownUserId` answers who is signed in now (empty for nobody). Any of the pointers may be null in
    // tests that do without them.
    PresenceModule(ApiClient &api, RealtimeManager *realtime, ServerSession *servers, FriendsModule *friends,
                   std::function<QString()> ownUserId, QObject *parent = nullptr);
    ~PresenceModule() override;
    static PresenceModule *create(QQmlEngine *, QJSEngine *);

    UserPresenceNotifier *userPresenceProvider();
    // The signed-in user changed: the map is emptied and listens again for whoever it is now.
    void reset();

    ApiClient &api() const { return m_api; }
    ServerSession *servers() const;
    FriendsModule *friends() const;
    QString ownUserId() const { return m_ownUserId ? m_ownUserId() : QString(); }

private:
    ApiClient &m_api;
    QPointer<RealtimeManager> m_realtime;
    QPointer<ServerSession> m_servers;
    QPointer<FriendsModule> m_friends;
    std::function<QString()> m_ownUserId;
    std::unique_ptr<UserPresenceNotifier> m_presence;
};

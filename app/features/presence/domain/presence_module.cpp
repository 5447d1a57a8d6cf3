/*
 * Keeps the live presence map and the collaborators that the profile card reads. The map is made
 * at the first request, and reset() restarts that same object for the new user, so a pointer QML
 * already holds stays valid.
 */
#include "features/presence/domain/presence_module.h"

#include "core/network/realtime_manager.h"
#include "core/state/app_container.h"
#include "features/friends/domain/friends_module.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"

#include <QJSEngine>

PresenceModule::PresenceModule(ApiClient &api, RealtimeManager *realtime, ServerSession *servers, FriendsModule *friends,
                               std::function<QString()> ownUserId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_realtime(realtime)
    , m_servers(servers)
    , m_friends(friends)
    , m_ownUserId(std::move(ownUserId))
{
}

PresenceModule::~PresenceModule() = default;

ServerSession *PresenceModule::servers() const { return m_servers; }
FriendsModule *PresenceModule::friends() const { return m_friends; }

PresenceModule *PresenceModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().presence();
    // The QML engine would otherwise own what a singleton factory returns and delete it, though
    // the app container still hands it out.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

UserPresenceNotifier *PresenceModule::userPresenceProvider()
{
    if (!m_presence) {
        // The constructor gets no user id; rebuild supplies it and starts the listening.
        m_presence = std::make_unique<UserPresenceNotifier>(m_realtime, m_servers ? m_servers->servers() : nullptr);
        m_presence->rebuild(ownUserId());
    }
    return m_presence.get();
}

void PresenceModule::reset()
{
    // A map nobody asked for yet is built for the right user when first asked.
    if (m_presence)
        m_presence->rebuild(ownUserId());
}

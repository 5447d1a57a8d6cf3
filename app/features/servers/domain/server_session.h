#pragma once

#include "core/router/app_router.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>

enum class UserStatus;
class ApiClient;
class AppRouter;
class ChannelCacheNotifier;
class ChannelsNotifier;
class MembersNotifier;
class RealtimeManager;
class ServersNotifier;

Q_MOC_INCLUDE("features/servers/domain/servers_notifier.h")
Q_MOC_INCLUDE("features/channels/domain/channels_notifier.h")
Q_MOC_INCLUDE("features/channels/domain/channel_cache.h")
Q_MOC_INCLUDE("features/members/domain/members_notifier.h")

// What the client knows about the signed-in user's servers: the server list, one channel tree and
// one member list per server id (made on first use and kept until the session changes), the
// channel cache and the selected server. The session owner calls `reset` whenever the signed-in
// user changes.
class ServerSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(ServersNotifier *servers READ servers CONSTANT)
    Q_PROPERTY(ChannelCacheNotifier *channelCache READ channelCache CONSTANT)
    // The server whose channels the sidebar shows; empty for none (home).
    Q_PROPERTY(QString selectedServerId READ selectedServerId WRITE setSelectedServerId NOTIFY selectedServerIdChanged)
    // Raised when the families are dropped, so that views ask for their instances again.
    Q_PROPERTY(int familyRevision READ familyRevision NOTIFY familiesReset)

public:
    ServerSession(ApiClient &api, RealtimeManager *realtime, QObject *parent = nullptr);
    ~ServerSession() override;

    ServersNotifier *servers() const { return m_servers; }
    ChannelCacheNotifier *channelCache() const { return m_cache; }
    // Get-or-create by server id.
    Q_INVOKABLE ChannelsNotifier *channels(const QString &serverId);
    Q_INVOKABLE MembersNotifier *members(const QString &serverId);

    QString selectedServerId() const { return m_selectedServerId; }
    void setSelectedServerId(const QString &serverId);
    int familyRevision() const { return m_familyRevision; }
    bool isSignedIn() const { return m_signedIn; }

    // A new session: every channel tree and member list is torn down (their answers still on the
    // way are dropped and their topics left), the server list is forgotten and the selection
    // cleared. Signed in, the server list is fetched anew; signed out, channel trees are empty.
    Q_INVOKABLE void reset(bool signedIn);

    // Feeds the title bar's breadcrumb: the selected server's name and, on a channel's page, the
    // channel's name from that server's tree; refreshed whenever either may have changed.
    void attachRouter(AppRouter *router);
    AppRouter::CrumbNames crumbNames(const QString &path) const;

    // How the signed-in user's own status is shown at once and read back from the backend.
    struct OwnStatusHooks {
        std::function<void(UserStatus)> setLocally;
        std::function<QCoro::Task<>()> refreshUser;
    };
    void setOwnStatusHooks(OwnStatusHooks hooks) { m_ownStatus = std::move(hooks); }
    // Sets the signed-in user's presence status (0 offline/invisible ... 3 do not disturb): shown at
    // once, then sent; when the backend refuses it, the user is read back so that the status shown
    // is the backend's again.
    Q_INVOKABLE QJSValue setOwnStatus(int status);
    // Whether the user has connected GitHub (a Promise of a bool; false when the question fails),
    // and the full names of the repositories the connection can see (a Promise of a list).
    Q_INVOKABLE QJSValue githubConnectedFromView();
    Q_INVOKABLE QJSValue githubReposFromView();
    // Renames a server (owner or managers only), then fetches the server list anew.
    Q_INVOKABLE QJSValue renameServerFromView(const QString &serverId, const QString &name);
    // Deletes a server (owner only), then fetches the server list anew.
    Q_INVOKABLE QJSValue deleteServerFromView(const QString &serverId);
    Q_INVOKABLE QJSValue renameChannelFromView(const QString &channelId, const QString &name);
    Q_INVOKABLE QJSValue deleteChannelFromView(const QString &channelId);

signals:
    void selectedServerIdChanged();
    void familiesReset();

private:
    ApiClient &m_api;
    QPointer<RealtimeManager> m_realtime;
    ServersNotifier *m_servers;
    ChannelCacheNotifier *m_cache;
    QHash<QString, ChannelsNotifier *> m_channels;
    QHash<QString, MembersNotifier *> m_members;
    QString m_selectedServerId;
    int m_familyRevision = 0;
    bool m_signedIn = true;
    QPointer<AppRouter> m_router;
    OwnStatusHooks m_ownStatus;
    void _refreshCrumbs();
};

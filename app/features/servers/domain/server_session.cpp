/*
 * Owns the per-server state of a signed-in session and the requests that views start on servers
 * and channels. Channel trees and member lists are made on first request, kept by server id and
 * dropped together on reset, which then tells views to ask again. Changes of the selection, the
 * server list or a channel tree all lead to a breadcrumb refresh, and the router calls back for
 * the names. Requests run as coroutines that capture what they need instead of the session itself,
 * since they may finish after it is gone.
 */
#include "features/servers/domain/server_session.h"

#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "features/channels/domain/channel_cache.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/members/domain/members_notifier.h"
#include "features/servers/domain/servers_notifier.h"
#include "features/servers/domain/view_operation.h"
#include "shared/models/record_enums.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

ServerSession::ServerSession(ApiClient &api, RealtimeManager *realtime, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_realtime(realtime)
    , m_servers(new ServersNotifier(api, this))
    , m_cache(new ChannelCacheNotifier(this))
{
}

ServerSession::~ServerSession()
{
    // Instances leave their topics while the realtime manager still exists.
    qDeleteAll(m_channels);
    // Deleting a child also removes it from its parent, so QObject's own cleanup does not delete
    // these a second time.
    qDeleteAll(m_members);
}

ChannelsNotifier *ServerSession::channels(const QString &serverId)
{
    if (serverId.isEmpty())
        return nullptr;
    // A reference into the hash: a new id inserts a null entry, and the assignment below fills
    // that same entry without a second lookup.
    ChannelsNotifier *&slot = m_channels[serverId];
    if (!slot) {
        slot = new ChannelsNotifier(serverId, m_api, m_realtime, m_cache, m_signedIn, this);
        // Marks the instance as C++ property, so that the QML engine does not claim an object
        // returned from an invokable method. The session deletes it in reset or in the destructor.
        QJSEngine::setObjectOwnership(slot, QJSEngine::CppOwnership);
        // Once per tree: views ask for it on every binding evaluation.
        connect(slot, &ChannelsNotifier::changed, this, &ServerSession::_refreshCrumbs);
    }
    return slot;
}

MembersNotifier *ServerSession::members(const QString &serverId)
{
    if (serverId.isEmpty())
        return nullptr;
    MembersNotifier *&slot = m_members[serverId];
    if (!slot) {
        slot = new MembersNotifier(serverId, m_api, m_realtime, this);
        QJSEngine::setObjectOwnership(slot, QJSEngine::CppOwnership);
    }
    return slot;
}

void ServerSession::setSelectedServerId(const QString &serverId)
{
    if (serverId == m_selectedServerId)
        return;
    // Stored before the signal, so handlers that read the property back get the new id.
    m_selectedServerId = serverId;
    emit selectedServerIdChanged();
    _refreshCrumbs();
}

void ServerSession::attachRouter(AppRouter *router)
{
    m_router = router;
    if (!router)
        return;
    // The router keeps this callback and may outlive the session; the guarded pointer then yields
    // empty names instead of a call on a deleted object.
    QPointer<ServerSession> self(this);
    router->setCrumbSource([self](const QString &path) {
        return self ? self->crumbNames(path) : AppRouter::CrumbNames{};
    });
    // Unique, so attaching a router again does not add a second refresh per list change.
    connect(m_servers, &ServersNotifier::changed, this, &ServerSession::_refreshCrumbs, Qt::UniqueConnection);
    _refreshCrumbs();
}

AppRouter::CrumbNames ServerSession::crumbNames(const QString &path) const
{
    AppRouter::CrumbNames names;
    if (m_selectedServerId.isEmpty())
        return names;
    if (const std::optional<Server> server = m_servers->find(m_selectedServerId))
        names.server = server->name;
    const QString prefix = u"/channel/"_s;
    // Looks the tree up without creating it: working out a title must not start a new channel
    // tree. Until a view has asked for one, only the server's name is given.
    const ChannelsNotifier *tree = m_channels.value(m_selectedServerId);
    if (!path.startsWith(prefix) || !tree)
        return names;
    // What follows the prefix is taken whole as the id: "/channel/42" looks for the channel "42".
    // With no match the channel name stays empty.
    const QString channelId = path.mid(prefix.size());
    for (const ChannelCategory &category : tree->categories())
        for (const Channel &channel : category.channels)
            if (channel.id == channelId)
                names.channel = channel.name;
    return names;
}

void ServerSession::_refreshCrumbs()
{
    if (m_router)
        m_router->refreshBreadcrumb();
}

void ServerSession::reset(bool signedIn)
{
    // Set first, because trees made by views in response to the signals below are given this flag.
    m_signedIn = signedIn;
    // Disposed at once (answers dropped, topics left); deleted later because a view may still be
    // in the middle of reading one.
    for (ChannelsNotifier *notifier : std::as_const(m_channels)) {
        notifier->dispose();
        notifier->deleteLater();
    }
    for (MembersNotifier *notifier : std::as_const(m_members)) {
        notifier->dispose();
        notifier->deleteLater();
    }
    // Emptied before any signal goes out. The server list's reset refreshes the breadcrumb, and
    // views may ask for instances at once; neither may find a disposed one here.
    m_channels.clear();
    m_members.clear();
    // Raised before familiesReset is emitted, since that signal makes bindings read the number
    // again.
    ++m_familyRevision;
    m_servers->reset();
    setSelectedServerId(QString());
    emit familiesReset();
    if (signedIn)
        m_servers->refresh();
}

QJSValue ServerSession::setOwnStatus(int status)
{
    ApiClient *api = &m_api;
    // Copied, so the hooks stay usable in the coroutine even if they are replaced or the session
    // goes away meanwhile.
    const OwnStatusHooks hooks = m_ownStatus;
    // The local display changes only for an index that maps to a status; the request is sent in
    // either case.
    if (const std::optional<UserStatus> chosen = userStatusFromIndex(status); chosen && hooks.setLocally)
        hooks.setLocally(*chosen);
    return ViewOperation::start(this, [api, hooks, status]() -> QCoro::Task<QVariant> {
        const QJsonObject body{{u"status"_s, status}};
        // Kept for later because C++ does not allow co_await inside a catch block, and the
        // read-back has to be awaited.
        std::exception_ptr refused;
        try {
            co_await api->patch(u"/users/me"_s, body);
        } catch (...) {
            refused = std::current_exception();
        }
        if (!refused)
            co_return QVariant();
        // The status shown is the one just chosen; the backend's own is read back (a failure
        // to read it changes nothing more).
        if (hooks.refreshUser) {
            try {
                co_await hooks.refreshUser();
            } catch (...) {
            }
        }
        // The operation ends with the original refusal, whatever came of the read-back.
        std::rethrow_exception(refused);
    });
}

QJSValue ServerSession::githubConnectedFromView()
{
    ApiClient *api = &m_api;
    return ViewOperation::start(this, [api]() -> QCoro::Task<QVariant> {
        const ApiResponse answer = co_await api->get(u"/github/status"_s);
        // A missing or non-boolean field counts as not connected.
        co_return answer.data[u"connected"_s].toBool(false);
    });
}

QJSValue ServerSession::githubReposFromView()
{
    ApiClient *api = &m_api;
    return ViewOperation::start(this, [api]() -> QCoro::Task<QVariant> {
        const ApiResponse answer = co_await api->get(u"/github/repos"_s);
        QStringList names;
        // Entries without a usable full name are skipped, so the list holds no empty strings.
        for (const QJsonValue &repo : answer.data[u"repos"_s].toArray())
            if (const QString name = repo[u"full_name"_s].toString(); !name.isEmpty())
                names << name;
        co_return names;
    });
}

QJSValue ServerSession::renameServerFromView(const QString &serverId, const QString &name)
{
    ApiClient *api = &m_api;
    QPointer<ServersNotifier> servers = m_servers;
    return ViewOperation::start(this, [api, servers, serverId, name]() -> QCoro::Task<QVariant> {
        const QJsonObject body{{u"name"_s, name}};
        co_await api->patch(u"/servers/%1"_s.arg(serverId), body);
        // Reached only when the request did not throw, so a refused rename leaves the shown list
        // alone. The guard covers a session that ended during the wait.
        if (servers)
            servers->refresh();
        co_return QVariant();
    });
}

QJSValue ServerSession::deleteServerFromView(const QString &serverId)
{
    ApiClient *api = &m_api;
    QPointer<ServersNotifier> servers = m_servers;
    return ViewOperation::start(this, [api, servers, serverId]() -> QCoro::Task<QVariant> {
        co_await api->deleteResource(u"/servers/%1"_s.arg(serverId));
        // As with renaming, the list is fetched again only after the request succeeded.
        if (servers)
            servers->refresh();
        co_return QVariant();
    });
}

QJSValue ServerSession::renameChannelFromView(const QString &channelId, const QString &name)
{
    ApiClient *api = &m_api;
    return ViewOperation::start(this, [api, channelId, name]() -> QCoro::Task<QVariant> {
        const QJsonObject body{{u"name"_s, name}};
        co_await api->patch(u"/channels/%1"_s.arg(channelId), body);
        co_return QVariant();
    });
}

QJSValue ServerSession::deleteChannelFromView(const QString &channelId)
{
    ApiClient *api = &m_api;
    return ViewOperation::start(this, [api, channelId]() -> QCoro::Task<QVariant> {
        co_await api->deleteResource(u"/channels/%1"_s.arg(channelId));
        co_return QVariant();
    });
}

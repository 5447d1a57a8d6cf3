/*
 * Holds the user's server list with its load status and changes it through the backend. Loading is
 * guarded by a generation number, so only the answer to the latest request is taken over.
 * Creating, joining and leaving wait for the backend first, then edit the list in place and
 * announce it without fetching it again. The view variants wrap these coroutines for QML.
 */
#include "features/servers/domain/servers_notifier.h"

#include "core/network/api_client.h"
#include "core/network/request_error.h"
#include "features/servers/domain/view_operation.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QList<Server> decodeServers(const QJsonValue &data)
{
    QList<Server> servers;
    // A missing or non-array "servers" field reads as an empty array and so gives an empty list,
    // not an error.
    for (const QJsonValue &element : data[u"servers"_s].toArray())
        servers << Server::fromJson(element.toObject());
    return servers;
}

std::optional<QString> optionalText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

std::optional<QString> feedChannelId(const QJsonValue &channelTree)
{
    QList<QJsonObject> channels;
    // Flattens the categories in order, so "first" below means the first channel of the first
    // category that has one.
    for (const QJsonValue &category : channelTree[u"categories"_s].toArray())
        for (const QJsonValue &channel : category[u"channels"_s].toArray())
            channels << channel.toObject();
    if (channels.isEmpty())
        return std::nullopt;
    // The preference is the outer loop, so it outweighs the position in the tree: with "general"
    // first and "Commits" later, "Commits" wins. Names are compared in lower case. If none
    // matches, the first channel is taken.
    for (const QString &preferred : {u"github-feed"_s, u"github"_s, u"commits"_s, u"general"_s}) {
        for (const QJsonObject &channel : channels)
            if (channel[u"name"_s].toString().toLower() == preferred)
                return channel[u"id"_s].toString();
    }
    return channels.first()[u"id"_s].toString();
}

QString joinErrorText(const std::exception_ptr &error)
{
    // A refused request is told apart by its status; other failures only by their text.
    QString text;
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr. A null pointer leaves
        // the text empty and ends in the general message.
        if (error)
            std::rethrow_exception(error);
    } catch (const RequestError &requestError) {
        text = QString::number(requestError.statusCode());
    } catch (const std::exception &other) {
        text = QString::fromUtf8(other.what());
    } catch (...) {
    }
    if (text.contains(u"404"_s))
        return u"Invalid invite code"_s;
    if (text.contains(u"409"_s))
        return u"You are already a member"_s;
    return u"Failed to join server"_s;
}

ServersNotifier::ServersNotifier(ApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

std::optional<Server> ServersNotifier::find(const QString &serverId) const
{
    for (const Server &server : m_servers)
        if (server.id == serverId)
            return server;
    return std::nullopt;
}

QVariant ServersNotifier::serverById(const QString &serverId) const
{
    const std::optional<Server> server = find(serverId);
    // An invalid QVariant reaches QML as undefined, which lets a view test for an unknown id.
    return server ? QVariant::fromValue(*server) : QVariant();
}

void ServersNotifier::ensureLoaded()
{
    // The flag is set when a request starts, not when it succeeds. Repeated calls therefore
    // neither double a running request nor retry a failed one; that takes refresh.
    if (!m_requested)
        refresh();
}

void ServersNotifier::refresh()
{
    m_requested = true;
    // Makes answers still on the way stale: if request 1 answers after request 2 was started, its
    // number no longer matches and it is dropped.
    const quint64 generation = ++m_generation;
    // The servers themselves are kept, so views can go on showing them during the fetch.
    m_status = LoadStatus::loading;
    m_error = {};
    emit changed();
    _load(generation);
}

void ServersNotifier::reset()
{
    m_requested = false;
    // No request is started here, but one from before must not fill the cleared list.
    ++m_generation;
    m_status = LoadStatus::loading;
    m_error = {};
    m_servers.clear();
    emit changed();
}

QCoro::Task<> ServersNotifier::_load(quint64 generation)
{
    QPointer<ServersNotifier> self(this);
    try {
        const ApiResponse response = co_await m_api.get(u"/servers"_s);
        // The guard is tested first, because after destruction even reading m_generation would be
        // invalid. The catch block repeats the test, as a failure can arrive just as late.
        if (!self || generation != m_generation)
            co_return;
        m_servers = decodeServers(response.data);
        m_status = LoadStatus::data;
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        m_error = CaughtError::current();
        m_status = LoadStatus::error;
    }
    emit changed();
}

void ServersNotifier::_append(const Server &server)
{
    // A list that never loaded counts as empty: the new server is then the whole list.
    if (m_status != LoadStatus::data)
        m_servers.clear();
    m_servers << server;
    m_status = LoadStatus::data;
    m_error = {};
    emit changed();
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// while references could outlive what they refer to.
QCoro::Task<Server> ServersNotifier::createServer(QString name, std::optional<QString> githubRepo,
                                                  std::optional<QString> templateName)
{
    QPointer<ServersNotifier> self(this);
    QJsonObject body{{u"name"_s, name}};
    // Absent options are left out of the body altogether, not sent as empty text.
    if (templateName)
        body.insert(u"template"_s, *templateName);
    if (githubRepo)
        body.insert(u"github_repo"_s, *githubRepo);
    const ApiResponse response = co_await m_api.post(u"/servers"_s, body);
    const Server server = Server::fromJson(response.data[u"server"_s].toObject());
    // The server was created even if the notifier is gone by now, so the caller still receives it.
    if (!self)
        co_return server;
    // Added before the binding, so the server shows up without waiting for the further requests.
    // The binding's result is not used.
    _append(server);
    if (githubRepo && githubRepo->contains(u'/'))
        co_await _bindGitHubRepo(server.id, *githubRepo);
    co_return server;
}

QCoro::Task<std::optional<QString>> ServersNotifier::_bindGitHubRepo(QString serverId, QString repoFullName)
{
    // "octo/app" gives the owner "octo" and the name "app"; parts after a second slash are
    // ignored.
    const QStringList parts = repoFullName.split(u'/');
    if (parts.size() < 2)
        co_return std::nullopt;
    try {
        const ApiResponse tree = co_await m_api.get(u"/servers/%1/channels"_s.arg(serverId));
        const std::optional<QString> channelId = feedChannelId(tree.data);
        if (!channelId)
            co_return std::nullopt;
        const QJsonObject body{{u"server_id"_s, serverId}, {u"channel_id"_s, *channelId},
                               {u"repo_owner"_s, parts[0]}, {u"repo_name"_s, parts[1]}};
        const ApiResponse answer = co_await m_api.post(u"/github/webhooks"_s, body);
        const QJsonValue registration = answer.data[u"webhook"_s][u"registration"_s];
        if (!registration.isString())
            co_return std::nullopt;
        co_return registration.toString();
    } catch (const std::exception &error) {
        // The server exists either way; a missing feed only costs the repository's event cards.
        qDebug().noquote() << u"[Servers] repository binding for %1 failed: %2"_s.arg(serverId, QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<Server> ServersNotifier::joinServer(QString inviteCode)
{
    QPointer<ServersNotifier> self(this);
    const QJsonObject body{{u"invite_code"_s, inviteCode}};
    const ApiResponse response = co_await m_api.post(u"/servers/join"_s, body);
    const Server server = Server::fromJson(response.data[u"server"_s].toObject());
    if (self)
        _append(server);
    co_return server;
}

QCoro::Task<> ServersNotifier::leaveServer(QString serverId)
{
    QPointer<ServersNotifier> self(this);
    // A failure throws out of here, so the list changes only once the backend has agreed.
    co_await m_api.deleteResource(u"/servers/%1/leave"_s.arg(serverId));
    if (!self)
        co_return;
    if (m_status != LoadStatus::data)
        m_servers.clear();
    // An id that is not in the list removes nothing; the change is announced all the same.
    m_servers.removeIf([&](const Server &server) { return server.id == serverId; });
    m_status = LoadStatus::data;
    m_error = {};
    emit changed();
}

QJSValue ServersNotifier::createServerFromView(const QString &name, const QString &githubRepo,
                                               const QString &templateName)
{
    QPointer<ServersNotifier> self(this);
    // Capturing by copy stores the strings themselves, although the parameters are references that
    // end with this call.
    return ViewOperation::start(this, [=]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        // QML passes plain strings, so an empty one stands for "not given" and becomes an absent
        // option.
        const Server server = co_await self->createServer(name, optionalText(githubRepo), optionalText(templateName));
        co_return QVariant::fromValue(server);
    });
}

QJSValue ServersNotifier::joinServerFromView(const QString &inviteCode)
{
    QPointer<ServersNotifier> self(this);
    return ViewOperation::start(this, [=]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        const Server server = co_await self->joinServer(inviteCode);
        co_return QVariant::fromValue(server);
    });
}

QJSValue ServersNotifier::leaveServerFromView(const QString &serverId)
{
    QPointer<ServersNotifier> self(this);
    return ViewOperation::start(this, [=]() -> QCoro::Task<QVariant> {
        // If the notifier is already gone, no request is sent and the operation ends with an empty
        // result.
        if (self)
            co_await self->leaveServer(serverId);
        co_return QVariant();
    });
}

QVariantList ServersNotifier::serverList() const
{
    return RecordQml::listOf(m_servers);
}

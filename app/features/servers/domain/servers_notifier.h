#pragma once

#include "features/servers/domain/load_status.h"
#include "shared/models/server.h"

#include <QJSValue>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>
#include <optional>

class ApiClient;

// Picks the channel that receives a repository's events from a decoded channel-tree answer: the
// first channel named (case aside) "github-feed", then "github", "commits", "general", else the
// first channel; none when the tree has no channel.
std::optional<QString> feedChannelId(const QJsonValue &channelTree);

// The sentence shown under the invite-code field when joining failed.
QString joinErrorText(const std::exception_ptr &error);

// The servers the signed-in user belongs to, in the backend's order. It has no live subscription:
// the list changes through its own operations and when it is fetched anew.
class ServersNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList servers READ serverList NOTIFY changed)

public:
    explicit ServersNotifier(ApiClient &api, QObject *parent = nullptr);

    LoadStatus status() const { return m_status; }
    QString statusName() const { return loadStatusName(m_status); }
    CaughtError error() const { return m_error; }
    // Empty unless loaded.
    const QList<Server> &servers() const { return m_servers; }
    std::optional<Server> find(const QString &serverId) const;

    // Fetches the list anew (loading until it answers). Also the retry of an error view.
    Q_INVOKABLE void refresh();
    // Forgets the list for a new session: answers still on their way are dropped, and nothing is
    // fetched until `refresh`.
    void reset();
    // Fetches the list unless it was asked for since the last reset.
    Q_INVOKABLE void ensureLoaded();

    // `githubRepo` is "owner/name"; the repository is bound to the new server's feed channel when
    // it names both parts. Returns the new server.
    QCoro::Task<Server> createServer(QString name, std::optional<QString> githubRepo = {},
                                     std::optional<QString> templateName = {});
    QCoro::Task<Server> joinServer(QString inviteCode);
    QCoro::Task<> leaveServer(QString serverId);

    // The same for views; each returns a Promise (see ViewOperation). Empty texts mean "none".
    Q_INVOKABLE QJSValue createServerFromView(const QString &name, const QString &githubRepo,
                                              const QString &templateName);
    Q_INVOKABLE QJSValue joinServerFromView(const QString &inviteCode);
    Q_INVOKABLE QJSValue leaveServerFromView(const QString &serverId);
    Q_INVOKABLE QString joinErrorText(const CaughtError &error) const { return ::joinErrorText(error.exception()); }
    Q_INVOKABLE QVariant serverById(const QString &serverId) const;

signals:
    void changed();

private:
    QCoro::Task<> _load(quint64 generation);
    QCoro::Task<std::optional<QString>> _bindGitHubRepo(QString serverId, QString repoFullName);
    void _append(const Server &server);
    QVariantList serverList() const;

    ApiClient &m_api;
    LoadStatus m_status = LoadStatus::loading;
    CaughtError m_error;
    QList<Server> m_servers;
    quint64 m_generation = 0;
    bool m_requested = false;
};

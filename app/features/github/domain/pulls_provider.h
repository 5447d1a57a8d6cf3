#pragma once

#include "core/network/friendly_errors.h"
#include "features/github/domain/github_records.h"
#include "features/servers/domain/load_status.h"

#include <QJsonValue>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>

class ApiClient;

// One GitHub value fetched from the backend: loading, then the data or the error. A refresh keeps
// the old value while it runs; the newest answer wins. Views watch it while they are shown and
// release it when they go, and the last release disposes it.
class GithubFetch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the GitHub module")
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)
    Q_PROPERTY(QVariant value READ value NOTIFY changed)

public:
    // `read` turns the answer into the value the views read; it throws on a malformed answer.
    using Reader = std::function<QVariant(const QJsonValue &)>;
    GithubFetch(ApiClient &api, QString path, Reader read, QObject *parent = nullptr);

    LoadStatus status() const { return m_status; }
    QString statusName() const { return loadStatusName(m_status); }
    CaughtError error() const { return m_error; }
    QVariant value() const { return m_value; }

    QCoro::Task<> reload();
    Q_INVOKABLE void refresh();

    int watchers = 0;

signals:
    void changed();

private:
    ApiClient &m_api;
    const QString m_path;
    const Reader m_read;
    LoadStatus m_status = LoadStatus::loading;
    CaughtError m_error;
    QVariant m_value;
    quint64 m_generation = 0;
};

namespace PullsPaths {
QString bindings(const QString &serverId);
QString pulls(const PullsRequest &key);
QString files(const PullFilesRequest &key);
} // namespace PullsPaths

// The readers of the three provider answers, as the views want them.
QVariant readRepoBinding(const QJsonValue &answer);
QVariant readPullRequests(const QJsonValue &answer);
QVariant readPullRequestFiles(const QJsonValue &answer);

// The calls of the review bar and the change dialog.
class PullActions {
public:
    explicit PullActions(ApiClient &api)
        : m_api(api)
    {
    }
    QCoro::Task<> submitReview(QString body, QString event, int number, QString owner, QString repo);
    QCoro::Task<QString> summarize(std::optional<QString> body, QString channelId, int number, QString owner,
                                   QString repo, QString title);

    static QJsonObject reviewBody(const QString &body, const QString &event);
    static QJsonObject summaryBody(const std::optional<QString> &body, const QString &channelId, int number,
                                   const QString &owner, const QString &repo, const QString &title);

private:
    ApiClient &m_api;
};

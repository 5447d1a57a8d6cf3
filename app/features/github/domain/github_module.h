#pragma once

#include "features/github/domain/pulls_provider.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

class ApiClient;

// The GitHub feature for QML: the connection, the repository bindings of a server, its pull
// requests and their files, and the review and change calls. Fetched values are shared by key
// while some view watches them and disposed after the last one lets go.
class GithubModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // `forgeHost` is where GitHub's own pages live (the new-token page).
    GithubModule(ApiClient &api, QUrl forgeHost, QObject *parent = nullptr);
    ~GithubModule() override;
    static GithubModule *create(QQmlEngine *, QJSEngine *);

    // Watched values; every watch is paired with one release.
    Q_INVOKABLE GithubFetch *watchRepoBinding(const QString &serverId);
    Q_INVOKABLE GithubFetch *watchPullRequests(const QString &owner, const QString &repo);
    Q_INVOKABLE GithubFetch *watchPullRequestFiles(const QString &owner, const QString &repo, int number);
    Q_INVOKABLE void release(GithubFetch *fetch);
    Q_INVOKABLE void invalidatePullRequests(const QString &owner, const QString &repo);
    int liveFetches() const { return int(m_fetches.size()); }

    // Calls for the dialogs, each a promise of { ok, value | error }.
    Q_INVOKABLE QJSValue loadStatus();
    Q_INVOKABLE QJSValue openSignIn();
    Q_INVOKABLE QJSValue connectToken(const QString &token);
    Q_INVOKABLE QJSValue disconnect();
    Q_INVOKABLE QJSValue loadBindings(const QString &serverId);
    Q_INVOKABLE QJSValue resync(const QString &bindingId);
    Q_INVOKABLE QJSValue submitReview(const QString &body, const QString &event, int number, const QString &owner,
                                      const QString &repo);
    Q_INVOKABLE QJSValue summarize(const QVariant &body, const QString &channelId, int number, const QString &owner,
                                   const QString &repo, const QString &title);
    Q_INVOKABLE QJSValue propose(const QString &serverId, const QString &path, const QString &instruction);
    Q_INVOKABLE void openTokenPage() const;

    // Wording of failures.
    Q_INVOKABLE QString connectErrorText(const CaughtError &error) const;
    Q_INVOKABLE QString resyncErrorText(const CaughtError &error) const;
    Q_INVOKABLE QString resyncResultText(const QString &status) const;
    Q_INVOKABLE QString reviewErrorText(const CaughtError &error) const;
    Q_INVOKABLE QString proposeSuccessText(const QVariant &number) const;
    Q_INVOKABLE QString reviewCheck(const QString &event, const QString &comment) const;

    // Drops every watched value; views watch again for whoever signs in next.
    void reset();

    // The failure's text as the wording rules read it: the status code and the backend's words.
    static QString errorText(const CaughtError &error);

private:
    GithubFetch *watch(const QString &key, const QString &path, GithubFetch::Reader read);

    ApiClient &m_api;
    QUrl m_forgeHost;
    PullActions m_actions;
    QHash<QString, GithubFetch *> m_fetches;
};

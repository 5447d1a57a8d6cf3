/*
 * Loads single values from the backend and builds the requests for pull request reviews and
 * summaries. A GithubFetch joins a path with a reader: reload() gets the answer, the reader turns
 * its JSON into a variant for QML, and changed() announces the new state. The readers rely on the
 * record parsers, whose format errors end up in the fetch's error state like a failed request.
 * PullActions keeps nothing between calls; it puts together a body, posts it and lets failures
 * pass to the caller.
 */
#include "features/github/domain/pulls_provider.h"

#include "core/network/api_client.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

// Building a fetch sends nothing; the first request starts with refresh().
GithubFetch::GithubFetch(ApiClient &api, QString path, Reader read, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_path(std::move(path))
    , m_read(std::move(read))
{
}

QCoro::Task<> GithubFetch::reload()
{
    // Each reload takes its own number, which is compared again after the wait.
    const quint64 generation = ++m_generation;
    QPointer<GithubFetch> self(this);
    // Loading is shown only while there is no value, so refreshing a filled list keeps it on
    // screen. An empty list or map is still a valid variant and counts as loaded.
    if (m_status != LoadStatus::loading && !m_value.isValid()) {
        m_status = LoadStatus::loading;
        emit changed();
    }
    QVariant value;
    CaughtError failure;
    try {
        const ApiResponse answer = co_await m_api.get(m_path);
        value = m_read(answer.data);
    } catch (...) {
        // Catches request failures and the reader's format errors alike, so both end as the error
        // status.
        failure = CaughtError::current();
    }
    // If reload 2 starts while reload 1 is waiting, the counter stands at 2 and the answer to 1 is
    // dropped, even if it arrives last.
    if (!self || generation != m_generation)
        co_return;
    // A failure leaves m_value alone, so the last good value remains beside the error.
    if (failure.isError()) {
        m_status = LoadStatus::error;
        m_error = failure;
    } else {
        m_status = LoadStatus::data;
        m_error = {};
        m_value = value;
    }
    emit changed();
}

void GithubFetch::refresh()
{
    // The task is dropped on purpose: it runs on by itself, and reload() reports through changed()
    // instead of a result.
    reload();
}

namespace PullsPaths {
QString bindings(const QString &serverId)
{
    return u"/github/webhooks/"_s + serverId;
}
QString pulls(const PullsRequest &key)
{
    return u"/github/repos/"_s + key.owner + u'/' + key.repo + u"/pulls"_s;
}
QString files(const PullFilesRequest &key)
{
    return u"/github/repos/"_s + key.owner + u'/' + key.repo + u"/pulls/"_s + QString::number(key.number) + u"/files"_s;
}
} // namespace PullsPaths

QVariant readRepoBinding(const QJsonValue &answer)
{
    const auto binding = repoBindingFromAnswer(answer);
    // "None" is a value of its own: an empty map, so a view tells it from "not loaded".
    return binding ? binding->toVariant() : QVariantMap();
}

QVariant readPullRequests(const QJsonValue &answer)
{
    QVariantList out;
    for (const PullRequest &pr : pullRequestsFromAnswer(answer))
        out.append(pr.toVariant());
    return out;
}

QVariant readPullRequestFiles(const QJsonValue &answer)
{
    QVariantList out;
    for (const PullRequestFile &f : pullRequestFilesFromAnswer(answer)) {
        // "hasPatch" separates a file without a patch from one whose patch is empty, since "patch"
        // is an empty string in both cases.
        out.append(QVariantMap{{u"filename"_s, f.filename}, {u"status"_s, f.status}, {u"additions"_s, f.additions},
                               {u"deletions"_s, f.deletions}, {u"hasPatch"_s, f.patch.has_value()},
                               {u"patch"_s, f.patch.value_or(QString())}});
    }
    return out;
}

QJsonObject PullActions::reviewBody(const QString &body, const QString &event)
{
    QJsonObject json{{u"event"_s, event}};
    // An empty comment is left out rather than sent as an empty string.
    if (!body.isEmpty())
        json.insert(u"body"_s, body);
    return json;
}

QJsonObject PullActions::summaryBody(const std::optional<QString> &body, const QString &channelId, int number,
                                     const QString &owner, const QString &repo, const QString &title)
{
    QJsonObject json{{u"owner"_s, owner}, {u"repo"_s, repo}, {u"number"_s, number}, {u"title"_s, title}};
    // Body and channel differ here: an empty description is still sent and only an absent one is
    // omitted, whereas an empty channel id means there is none.
    if (body)
        json.insert(u"body"_s, *body);
    if (!channelId.isEmpty())
        json.insert(u"channel_id"_s, channelId);
    return json;
}

// The parameters are taken by value so that the coroutine owns them; references could dangle once
// it suspends.
QCoro::Task<> PullActions::submitReview(QString body, QString event, int number, QString owner, QString repo)
{
    const QJsonObject json = reviewBody(body, event);
    const QString path = u"/github/repos/"_s + owner + u'/' + repo + u"/pulls/"_s + QString::number(number) + u"/reviews"_s;
    co_await m_api.post(path, json);
}

QCoro::Task<QString> PullActions::summarize(std::optional<QString> body, QString channelId, int number, QString owner,
                                            QString repo, QString title)
{
    const QJsonObject json = summaryBody(body, channelId, number, owner, repo, title);
    const ApiResponse answer = co_await m_api.post(u"/github/pr-summary"_s, json);
    const QJsonValue summary = answer.data.toObject().value(u"summary"_s);
    // A missing or non-text summary gives an empty string, not an error, so the caller has to
    // handle an empty result.
    co_return summary.isString() ? summary.toString() : QString();
}

/*
 * Runs the GitHub calls made from QML and shares fetched values between views. The watch methods
 * hand out one counted GithubFetch per key from m_fetches, while the load, submit and change calls
 * run a coroutine through ViewOperation and return a promise. Those coroutines hold a QPointer to
 * the module and test it before they touch the API. A failure reaches the view as a CaughtError,
 * which the view hands back to the error text methods; they reduce it to a string or status code
 * and let GithubRules pick the sentence.
 */
#include "features/github/domain/github_module.h"

#include "core/network/api_client.h"
#include "core/network/request_error.h"
#include "core/state/app_container.h"
#include "features/github/domain/github_rules.h"
#include "features/servers/domain/view_operation.h"

#include <QDesktopServices>
#include <QJsonArray>

using namespace Qt::StringLiterals;

// The API client is kept by reference, so it must outlive the module.
GithubModule::GithubModule(ApiClient &api, QUrl forgeHost, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_forgeHost(std::move(forgeHost))
    , m_actions(api)
{
}

GithubModule::~GithubModule()
{
    // The fetches are created without a parent, so the hash is their owner and has to delete those
    // still watched.
    qDeleteAll(m_fetches);
}

GithubModule *GithubModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().github();
    // The container owns the module. Without this the QML engine would take the returned singleton
    // as its own and delete it with the engine.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

// Path and reader count only for the first watch of a key; later calls get the existing fetch and
// start no request, even if its last load failed. The key must therefore name everything the path
// depends on.
GithubFetch *GithubModule::watch(const QString &key, const QString &path, GithubFetch::Reader read)
{
    GithubFetch *fetch = m_fetches.value(key);
    if (!fetch) {
        fetch = new GithubFetch(m_api, path, std::move(read));
        // The key travels as the object name, which is how release() finds the hash entry again.
        // Renaming a fetch would break that.
        fetch->setObjectName(key);
        // A parentless object returned from an invokable would otherwise belong to the JavaScript
        // garbage collector, which could delete it while the hash still points to it.
        QJSEngine::setObjectOwnership(fetch, QJSEngine::CppOwnership);
        m_fetches.insert(key, fetch);
        fetch->refresh();
    }
    ++fetch->watchers;
    return fetch;
}

GithubFetch *GithubModule::watchRepoBinding(const QString &serverId)
{
    // The prefixes "binding:", "pulls:" and "files:" keep the three kinds of value apart in the
    // one hash.
    return watch(u"binding:"_s + serverId, PullsPaths::bindings(serverId), readRepoBinding);
}

GithubFetch *GithubModule::watchPullRequests(const QString &owner, const QString &repo)
{
    const PullsRequest key{owner, repo};
    return watch(u"pulls:"_s + owner + u'/' + repo, PullsPaths::pulls(key), readPullRequests);
}

GithubFetch *GithubModule::watchPullRequestFiles(const QString &owner, const QString &repo, int number)
{
    const PullFilesRequest key{owner, repo, number};
    // Pull request 7 of a/b gets the key "files:a/b#7", so the files of each pull request are
    // fetched and counted separately.
    return watch(u"files:"_s + owner + u'/' + repo + u'#' + QString::number(number), PullsPaths::files(key),
                 readPullRequestFiles);
}

void GithubModule::release(GithubFetch *fetch)
{
    // Null is ignored, and so is a fetch that is no longer the one registered under its key, such
    // as one whose last watcher has already left. This keeps an extra release from lowering the
    // count of a newer fetch with the same key.
    if (!fetch || m_fetches.value(fetch->objectName()) != fetch)
        return;
    // With two views watching, the first release takes the count from 2 to 1 and the fetch stays;
    // the second takes it to 0 and it goes.
    if (--fetch->watchers > 0)
        return;
    // Leaving the hash at once means that a watch arriving before the deferred deletion builds a
    // new fetch instead of reviving this one.
    m_fetches.remove(fetch->objectName());
    // Views may still hold it until their own destruction finishes.
    fetch->deleteLater();
}

void GithubModule::invalidatePullRequests(const QString &owner, const QString &repo)
{
    // The key must be spelled exactly as in watchPullRequests(). If no view watches the list there
    // is nothing to refresh, and file lists of single pull requests are left as they are.
    if (GithubFetch *fetch = m_fetches.value(u"pulls:"_s + owner + u'/' + repo))
        fetch->refresh();
}

void GithubModule::reset()
{
    // Views release what they watch when they go; the values themselves must not outlive the user.
    for (GithubFetch *fetch : std::as_const(m_fetches))
        fetch->refresh();
}

QString GithubModule::errorText(const CaughtError &error)
{
    if (!error.isError())
        return {};
    // Rethrowing is the way to get at the concrete type behind the stored exception. A request
    // error gives its description plus the backend's message, any other standard exception its
    // what(), and everything else an empty text, for which the wording rules fall back to their
    // general sentence.
    try {
        std::rethrow_exception(error.exception());
    } catch (const RequestError &e) {
        return e.description() + u' ' + apiServerMessage(error.exception()).value_or(QString());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

QJSValue GithubModule::loadStatus()
{
    QPointer<GithubModule> self(this);
    return ViewOperation::start(this, [self]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        const ApiResponse answer = co_await self->m_api.get(u"/github/status"_s);
        const QJsonObject o = answer.data.toObject();
        // Comparing with a JSON true makes the flags strict: a missing field, the number 1 or the
        // string "true" all read as false.
        QVariantMap status{{u"connected"_s, o.value(u"connected"_s) == QJsonValue(true)},
                           {u"oauthAvailable"_s, o.value(u"oauth_available"_s) == QJsonValue(true)}};
        if (o.value(u"github_username"_s).isString())
            status.insert(u"username"_s, o.value(u"github_username"_s).toString());
        co_return status;
    });
}

QJSValue GithubModule::openSignIn()
{
    QPointer<GithubModule> self(this);
    return ViewOperation::start(this, [self]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return false;
        const ApiResponse answer = co_await self->m_api.get(u"/github/auth-url"_s);
        // A missing or non-string "url" becomes an empty QUrl, which isWebLink() refuses, so the
        // promise then yields false and no browser is opened.
        const QUrl url(answer.data.toObject().value(u"url"_s).toString(), QUrl::StrictMode);
        if (!GithubRules::isWebLink(url))
            co_return false;
        co_return QDesktopServices::openUrl(url);
    });
}

QJSValue GithubModule::connectToken(const QString &token)
{
    QPointer<GithubModule> self(this);
    // The token goes to the backend only, in the body; it is never kept, logged or shown again.
    const QString clean = GithubRules::sanitizeToken(token);
    return ViewOperation::start(this, [self, clean]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        const QJsonObject body{{u"token"_s, clean}};
        co_await self->m_api.post(u"/github/connect-token"_s, body);
        co_return true;
    });
}

QJSValue GithubModule::disconnect()
{
    QPointer<GithubModule> self(this);
    return ViewOperation::start(this, [self]() -> QCoro::Task<QVariant> {
        if (self)
            co_await self->m_api.deleteResource(u"/github/disconnect"_s);
        co_return true;
    });
}

QJSValue GithubModule::loadBindings(const QString &serverId)
{
    // Unlike watchRepoBinding(), this asks the backend on every call, shares nothing and lists all
    // entries, even those without a usable repository name.
    QPointer<GithubModule> self(this);
    return ViewOperation::start(this, [self, serverId]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariantList();
        const ApiResponse answer = co_await self->m_api.get(PullsPaths::bindings(serverId));
        QVariantList out;
        for (const QJsonValue &v : answer.data.toObject().value(u"webhooks"_s).toArray()) {
            const QJsonObject o = v.toObject();
            QStringList events;
            for (const QJsonValue &e : o.value(u"events"_s).toArray())
                events.append(e.toString());
            const QJsonValue repo = o.value(u"repo"_s);
            // An entry without a repository text still gets a row, so its id stays available for
            // resync().
            out.append(QVariantMap{{u"id"_s, o.value(u"id"_s).toString()},
                                   {u"repo"_s, repo.isString() ? repo.toString() : u"Unknown repository"_s},
                                   {u"events"_s, events},
                                   {u"warn"_s, GithubRules::lacksBranchEvents(events)}});
        }
        co_return out;
    });
}

QJSValue GithubModule::resync(const QString &bindingId)
{
    QPointer<GithubModule> self(this);
    return ViewOperation::start(this, [self, bindingId]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QString();
        const ApiResponse answer = co_await self->m_api.post(u"/github/webhooks/"_s + bindingId + u"/resync"_s);
        // The promise yields the finished sentence, not the raw status. Running it through
        // resyncResultText() again would lose the "already_current" case.
        co_return GithubRules::resyncResult(answer.data.toObject().value(u"status"_s).toString());
    });
}

QJSValue GithubModule::submitReview(const QString &body, const QString &event, int number, const QString &owner,
                                    const QString &repo)
{
    QPointer<GithubModule> self(this);
    return ViewOperation::start(this, [self, body, event, number, owner, repo]() -> QCoro::Task<QVariant> {
        if (self)
            co_await self->m_actions.submitReview(body, event, number, owner, repo);
        co_return true;
    });
}

QJSValue GithubModule::summarize(const QVariant &body, const QString &channelId, int number, const QString &owner,
                                 const QString &repo, const QString &title)
{
    QPointer<GithubModule> self(this);
    // An undefined or null body from QML stays absent, which is different from an empty
    // description: the request then has no "body" field at all.
    std::optional<QString> description;
    if (body.isValid() && !body.isNull())
        description = body.toString();
    return ViewOperation::start(this, [self, description, channelId, number, owner, repo, title]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QString();
        co_return co_await self->m_actions.summarize(description, channelId, number, owner, repo, title);
    });
}

QJSValue GithubModule::propose(const QString &serverId, const QString &path, const QString &instruction)
{
    QPointer<GithubModule> self(this);
    return ViewOperation::start(this, [self, serverId, path, instruction]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        const QJsonObject body{{u"server_id"_s, serverId}, {u"path"_s, path}, {u"instruction"_s, instruction}};
        const ApiResponse answer = co_await self->m_api.post(u"/github/propose"_s, body);
        const QJsonValue number = answer.data.toObject().value(u"pull_request"_s).toObject().value(u"number"_s);
        // Without a numeric pull request number the result is an invalid variant, which
        // proposeSuccessText() turns into a sentence without a number.
        if (number.isDouble())
            co_return int(number.toDouble());
        co_return QVariant();
    });
}

void GithubModule::openTokenPage() const
{
    QDesktopServices::openUrl(GithubRules::newTokenPage(m_forgeHost));
}

QString GithubModule::connectErrorText(const CaughtError &error) const
{
    return GithubRules::connectTokenError(errorText(error));
}

QString GithubModule::resyncErrorText(const CaughtError &error) const
{
    return GithubRules::resyncError(errorText(error));
}

QString GithubModule::resyncResultText(const QString &status) const
{
    return GithubRules::resyncResult(status);
}

QString GithubModule::reviewErrorText(const CaughtError &error) const
{
    // The status stays 0 when the failure is not a RequestError, so no rule for a specific code
    // applies and the friendly text is used.
    int status = 0;
    try {
        if (error.isError())
            std::rethrow_exception(error.exception());
    } catch (const RequestError &e) {
        status = e.statusCode();
    } catch (...) {
    }
    return GithubRules::reviewErrorText(status, friendlyApiError(error, u"Could not submit that review."_s));
}

QString GithubModule::proposeSuccessText(const QVariant &number) const
{
    if (!number.isValid() || number.isNull())
        return GithubRules::proposeSuccessText(std::nullopt);
    return GithubRules::proposeSuccessText(number.toInt());
}

QString GithubModule::reviewCheck(const QString &event, const QString &comment) const
{
    // An empty string means the review may be sent; any other text is the reason to hold it back.
    return GithubRules::checkReview(event, comment) == GithubRules::ReviewCheck::needsComment
        ? u"GitHub needs a comment when you request changes."_s
        : QString();
}

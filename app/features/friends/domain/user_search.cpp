/*
 * Runs a people search and the two actions on its rows, a friend request and a conversation,
 * through the coroutines in UserSearchBackend. Typing restarts a timer; when it fires, runSearch
 * asks the backend and fills the results that QML reads. The coroutines can outlive this object,
 * so after a wait they test a QPointer before they touch any member, and m_closed decides whether
 * an answer is still shown.
 */
#include "features/friends/domain/user_search.h"

#include "core/network/api_client.h"
#include "core/network/friendly_errors.h"
#include "core/state/app_container.h"
#include "features/dms/domain/dms_module.h"
#include "features/friends/domain/friends_module.h"

#include <QJsonArray>
#include <QPointer>
#include <stdexcept>

using namespace Qt::StringLiterals;

UserSearchBackend UserSearch::backendOf(AppContainer &container)
{
    // The lambdas hold a QPointer so that a backend kept longer than the container finds null and
    // throws instead of calling into a destroyed object. The captured pointer belongs to the
    // lambda, not to the coroutine's frame, so it is read only before the first co_await; the
    // arguments come by value and live in the frame.
    QPointer<AppContainer> app(&container);
    UserSearchBackend backend;
    backend.search = [app](QString query) -> QCoro::Task<QList<SearchResult>> {
        if (!app)
            throw std::runtime_error("the client is shutting down");
        ApiClient &api = app->apiClient();
        QVariantMap parameters;
        parameters.insert(u"q"_s, query);
        const ApiResponse response = co_await api.get(u"/users/search"_s, parameters);
        QList<SearchResult> found;
        // An answer without a users array yields an empty list, which counts as no hits and not as
        // a failure.
        for (const QJsonValue &user : response.data[u"users"_s].toArray())
            found << SearchResult::fromJson(user.toObject());
        co_return found;
    };
    backend.sendRequest = [app](QString username) -> QCoro::Task<> {
        if (!app)
            throw std::runtime_error("the client is shutting down");
        co_await app->friends()->pendingRequestsProvider()->sendRequest(username);
    };
    backend.openDm = [app](QString userId) -> QCoro::Task<QString> {
        if (!app)
            throw std::runtime_error("the client is shutting down");
        const DmInfo dm = co_await app->dms()->openDm(userId);
        co_return QString(dm.id);
    };
    return backend;
}

UserSearch::UserSearch(QObject *parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // The text is read when the timer fires, so typing "an" and then "ann" within 300 ms leads to
    // one search, for "ann".
    connect(&m_debounce, &QTimer::timeout, this, [this] { runSearch(m_text.trimmed()); });
}

UserSearch::~UserSearch() = default;

UserSearchBackend &UserSearch::backend()
{
    // The container is touched on first use only, so an object given its own backend needs none.
    // Just search is tested: a replacement that leaves it empty is overwritten as a whole by the
    // defaults.
    if (!m_backend.search)
        m_backend = backendOf(AppContainer::instance());
    return m_backend;
}

void UserSearch::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    m_debounce.stop();
    if (m_closed)
        return;
    if (text.trimmed().isEmpty()) {
        // A search still on its way must not bring back rows for text that is gone.
        ++m_generation;
        setSearching(false);
        if (!m_results.isEmpty()) {
            m_results.clear();
            emit resultsChanged();
        }
        setErrorText({});
        return;
    }
    m_debounce.start();
}

QString UserSearch::emptyText() const
{
    return m_text.isEmpty() ? u"Type a username to search"_s : u"No users found"_s;
}

bool UserSearch::isBusy(const QString &userId) const
{
    // Requests are marked under the bare user id and conversations under the id with "dm_" in
    // front, so one can finish while the other still keeps the row busy.
    return m_busy.contains(userId) || m_busy.contains(u"dm_"_s + userId);
}

void UserSearch::close()
{
    // Coroutines already waiting are not cancelled; they see this flag when they resume. Nothing
    // in the class sets it back.
    m_closed = true;
    m_debounce.stop();
}

QCoro::Task<> UserSearch::runSearch(QString query)
{
    QPointer<UserSearch> self(this);
    // Answers can overtake each other; only the newest search may change what is shown.
    const quint64 generation = ++m_generation;
    setSearching(true);
    setErrorText({});
    try {
        const QList<SearchResult> found = co_await backend().search(query);
        // self has to be tested first, since the other two are members of an object that may be
        // gone. If search 5 starts while 4 is waiting, the late answer of 4 fails the last test
        // and leaves the searching flag to 5.
        if (!self || m_closed || generation != m_generation)
            co_return;
        m_results = found;
        emit resultsChanged();
    } catch (...) {
        if (!self || m_closed || generation != m_generation)
            co_return;
        setErrorText(u"Search failed"_s);
    }
    setSearching(false);
}

void UserSearch::addFriend(const QString &userId, const QString &username)
{
    // The task is not awaited. The coroutine takes its own copies of both texts, because these
    // references may end with the call while it is still waiting.
    runAddFriend(userId, username);
}

QCoro::Task<> UserSearch::runAddFriend(QString userId, QString username)
{
    QPointer<UserSearch> self(this);
    mark(userId, true);
    try {
        co_await backend().sendRequest(username);
        if (!self)
            co_return;
        // The statuses of the rows changed on the server: ask again for the same text.
        const QString query = m_text.trimmed();
        // Starts without the typing pause and is not awaited, so the busy mark can go before the
        // new rows are there.
        if (!m_closed && !query.isEmpty())
            runSearch(query);
    } catch (...) {
        if (!self)
            co_return;
        if (!m_closed)
            emit failed(u"Failed: "_s + friendlyApiError(std::current_exception()));
    }
    mark(userId, false);
}

void UserSearch::sendMessage(const QString &userId)
{
    runSendMessage(userId);
}

QCoro::Task<> UserSearch::runSendMessage(QString userId)
{
    QPointer<UserSearch> self(this);
    const QString key = u"dm_"_s + userId;
    mark(key, true);
    try {
        const QString conversationId = co_await backend().openDm(userId);
        if (!self)
            co_return;
        if (!m_closed)
            emit conversationOpened(conversationId);
    } catch (...) {
        if (!self)
            co_return;
        if (!m_closed)
            emit failed(u"Failed to open DM: "_s + friendlyApiError(std::current_exception()));
    }
    mark(key, false);
}

void UserSearch::setSearching(bool on)
{
    if (on == m_searching)
        return;
    m_searching = on;
    emit searchingChanged();
}

void UserSearch::setErrorText(const QString &text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void UserSearch::mark(const QString &key, bool on)
{
    // Leaving early when nothing changes also keeps a key from being listed twice.
    if (on == m_busy.contains(key))
        return;
    if (on)
        m_busy << key;
    else
        m_busy.removeAll(key);
    emit busyChanged();
}

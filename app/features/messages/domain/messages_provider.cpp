/*
 * Keeps the messages of each channel as a list model, fed by REST pages, realtime events and the
 * user's own sends. A MessagesNotifier joins its topic, loads the newest page and then changes
 * m_rows, held oldest first, as answers and events arrive; a nonce ties an optimistic row to the
 * server's copy of it. MessagesFamily creates and owns one store per channel and lets one be
 * active at a time. MessagesHandle holds a family entry for a view and takes a fresh store after
 * the family is cleared. Coroutines check a QPointer after each await before touching the store.
 */
#include "features/messages/domain/messages_provider.h"

#include "features/messages/domain/markdown_document.h"
#include "features/messages/domain/message_rules.h"
#include "features/messages/domain/messages_gateway.h"
#include "core/platform/memory_trim.h"
#include "core/state/app_container.h"
#include "shared/models/json_format_error.h"

#include <QAccessible>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Turns a decoding exception into an empty result, so one malformed message is logged and skipped
// while the rest of its page or the event stream goes on.
std::optional<Message> decodeMessage(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    try {
        return Message::fromJson(value.toObject());
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Messages] dropped an undecodable message:" << error.what();
        return std::nullopt;
    }
}

// A page arrives newest first; the store holds oldest first.
QList<Message> decodePageOldestFirst(const QJsonArray &messages)
{
    QList<Message> page;
    page.reserve(messages.size());
    // Walks from the end to reverse the order: a page of 5, 4, 3 becomes 3, 4, 5. The iterator
    // steps back before it is read because end() points past the last entry.
    for (auto it = messages.end(); it != messages.begin();) {
        --it;
        if (auto message = decodeMessage(*it))
            page.append(std::move(*message));
    }
    return page;
}

// "message_id" may arrive as an integer.
QString idText(const QJsonValue &value)
{
    // Row ids are text, so a numeric 42 becomes "42" before it is compared. Any other JSON type
    // gives an empty string.
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return {};
}

// Braced lists are built outside coroutines: GCC 12 cannot keep their backing arrays in a frame.
QVariantMap firstPageQuery()
{
    return {{u"limit"_s, MessagesNotifier::kPageSize}};
}

QVariantMap olderPageQuery(const QString &before)
{
    return {{u"limit"_s, MessagesNotifier::kPageSize}, {u"before"_s, before}};
}

QJsonObject jsonWith(const QString &key, const QString &value)
{
    return {{key, value}};
}

bool carriesNonce(const Message &message, const QString &nonce)
{
    // An empty nonce counts as none; otherwise all messages with an empty nonce would match each
    // other and be replaced together.
    return message.nonce && !message.nonce->isEmpty() && *message.nonce == nonce;
}

} // namespace

// Reads a person's new name and picture from the two events that carry them, which nest the person
// and name the id differently. Any other event, or one with an unusable field, gives nothing.
std::optional<AuthorProfile> authorProfileFromEvent(const QString &event, const QJsonObject &payload)
{
    QJsonObject person;
    QString idKey;
    if (event == u"member_updated"_s) {
        person = payload.value(u"member"_s).toObject();
        idKey = u"user_id"_s;
    } else if (event == u"user_updated"_s) {
        person = payload.value(u"user"_s).toObject();
        idKey = u"id"_s;
    } else {
        return std::nullopt;
    }
    const QJsonValue id = person.value(idKey);
    const QJsonValue name = person.value(u"display_name"_s);
    const QJsonValue avatar = person.value(u"avatar_url"_s);
    // A missing key reads as undefined, not null, so an event without avatar_url is refused. An
    // explicit null is accepted and means the person has no picture, as does an empty string
    // below.
    if (!id.isString() || id.toString().isEmpty() || !name.isString() || !(avatar.isString() || avatar.isNull()))
        return std::nullopt;
    AuthorProfile profile{id.toString(), name.toString(), std::nullopt};
    if (avatar.isString() && !avatar.toString().isEmpty())
        profile.avatarUrl = avatar.toString();
    return profile;
}

MessagesNotifier::MessagesNotifier(QString channelId, MessagesGateway &gateway, CurrentUserSource currentUser,
                                   Clock &clock, QObject *parent)
    : QAbstractListModel(parent)
    , m_channelId(std::move(channelId))
    , m_gateway(gateway)
    , m_currentUser(std::move(currentUser))
    , m_clock(clock)
{
    // Returning here leaves m_unsubscribe empty and m_joined false, which is why the destructor
    // tests both before undoing them.
    if (!m_currentUser()) {
        // Nobody signed in: an empty list and no subscription.
        m_status = Status::data;
        m_hasMore = false;
        return;
    }
    _subscribe();
    _load();
}

// Undoes _subscribe() step by step, so that neither a reconnect nor a frame reaches a store being
// torn down, and leaves the topic only if it was joined.
MessagesNotifier::~MessagesNotifier()
{
    QObject::disconnect(m_connectedWatch);
    if (m_unsubscribe)
        m_unsubscribe();
    if (m_joined)
        m_gateway.leaveTopic(_topic());
    m_typingTimers.clear();
}

void MessagesNotifier::_subscribe()
{
    // Joined before the first page is asked for, so nothing posted while the page loads is missed.
    m_gateway.joinTopic(_topic());
    m_joined = true;
    QPointer<MessagesNotifier> self(this);
    // The handler holds a guarded pointer rather than this, so a frame delivered after the store
    // is gone does nothing.
    m_unsubscribe = m_gateway.subscribe(_topic(), [self](const RealtimeFrame &frame) {
        if (self)
            self->handleEvent(frame.event, frame.payload);
    });
    m_connectedWatch = connect(&m_gateway, &MessagesGateway::connected, this, [this] { _refetchAndMerge(); });
}

int MessagesNotifier::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessagesNotifier::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Message &message = m_rows.at(index.row());
    switch (role) {
    case MessageRole:
        return QVariant::fromValue(message);
    case MessageIdRole:
        return message.id;
    case NonceRole:
        return message.nonce.value_or(QString());
    case IsSendingRole:
        return message.isSending;
    case IsFailedRole:
        return message.isFailed;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessagesNotifier::roleNames() const
{
    return {
        {MessageRole, "message"},   {MessageIdRole, "messageId"}, {NonceRole, "nonce"},
        {IsSendingRole, "isSending"}, {IsFailedRole, "isFailed"},
    };
}

QString MessagesNotifier::status() const
{
    switch (m_status) {
    case Status::loading:
        return u"loading"_s;
    case Status::data:
        return u"data"_s;
    case Status::error:
        return u"error"_s;
    }
    return {};
}

QVariant MessagesNotifier::replyTargetVariant() const
{
    return m_replyTarget ? QVariant::fromValue(*m_replyTarget) : QVariant();
}

QVariant MessagesNotifier::editTargetVariant() const
{
    return m_editTarget ? QVariant::fromValue(*m_editTarget) : QVariant();
}

// This setter and the two below signal only on a real change, so callers may set a value without
// comparing it first.
void MessagesNotifier::_setStatus(Status status, CaughtError error)
{
    if (status == m_status && error == m_error)
        return;
    m_status = status;
    m_error = std::move(error);
    emit statusChanged();
}

void MessagesNotifier::_setHasMore(bool hasMore)
{
    if (hasMore == m_hasMore)
        return;
    m_hasMore = hasMore;
    emit hasMoreChanged();
}

void MessagesNotifier::_setLoadingMore(bool loading)
{
    if (loading == m_loadingMore)
        return;
    m_loadingMore = loading;
    emit loadingMoreChanged();
}

QCoro::Task<> MessagesNotifier::_load()
{
    // Going back to loading matters for refresh(): a failure then ends in the error state, while
    // the refetch after a reconnect skips this step and fails silently over a page already shown.
    _setStatus(Status::loading);
    return _fetchFirstPage(false);
}

QCoro::Task<> MessagesNotifier::_fetchFirstPage(bool reconnect)
{
    // Requests are numbered so that answers may land in any order. If request 2 lands before
    // request 1, m_shownGeneration is 2 and the answer to 1 is dropped below; if 1 lands first it
    // is shown and 2 then replaces it.
    const quint64 generation = ++m_loadGeneration;
    ++m_pagesInFlight;
    QPointer<MessagesNotifier> self(this);
    QJsonValue answer;
    try {
        answer = co_await m_gateway.get(u"/channels/%1/messages"_s.arg(m_channelId), firstPageQuery());
    } catch (...) {
        if (!self)
            co_return;
        --m_pagesInFlight;
        // Once a page is shown a failed refresh changes nothing; before that, the last request to
        // fail shows its error, so a reconnect during the first load cannot leave the skeleton up.
        if (m_status != Status::data && m_pagesInFlight == 0 && generation > m_shownGeneration)
            _setStatus(Status::error, CaughtError::current());
        co_return;
    }
    if (!self)
        co_return;
    --m_pagesInFlight;
    if (generation <= m_shownGeneration)
        co_return;
    m_shownGeneration = generation;
    const QJsonObject body = answer.toObject();
    QList<Message> page = decodePageOldestFirst(body.value(u"messages"_s).toArray());
    // Messages still sending or failed stay after the page (they are the newest), unless the page
    // already holds the server's copy. Older pages loaded before are dropped.
    QList<Message> pending;
    // The nonces on the fetched page tell which local messages the server already has. A pending
    // row whose nonce is among them is left out, or the same message would appear twice.
    QSet<QString> fetchedNonces;
    for (const Message &m : page)
        if (m.nonce)
            fetchedNonces.insert(*m.nonce);
    for (const Message &m : std::as_const(m_rows))
        if ((m.isSending || m.isFailed) && m.nonce && !fetchedNonces.contains(*m.nonce))
            pending.append(m);
    // Older rows vanish and the order may change, so the model is reset as a whole instead of
    // reporting single inserts and removals.
    beginResetModel();
    m_rows = page + pending;
    endResetModel();
    _setHasMore(body.value(u"has_more"_s).toBool(false));
    _setLoadingMore(false);
    _setStatus(Status::data);
    // Only a page requested through _load() is acknowledged here, with its newest message; the
    // refetch after a reconnect leaves the read position alone.
    if (!reconnect && !page.isEmpty())
        _ackChannel(page.last().id);
}

QCoro::Task<> MessagesNotifier::loadOlder()
{
    // One older page at a time: a second call while one is under way returns at once, since it
    // would ask for the same rows again.
    if (!m_hasMore || m_loadingMore)
        co_return;
    _setLoadingMore(true);
    if (m_rows.isEmpty()) {
        _setLoadingMore(false);
        co_return;
    }
    // Remembers which first page the list was built on. If another has been shown by the time the
    // answer lands, this page may no longer join up with the rows and is discarded.
    const quint64 shown = m_shownGeneration;
    const QString before = m_rows.first().id;
    QPointer<MessagesNotifier> self(this);
    QJsonValue answer;
    try {
        answer = co_await m_gateway.get(u"/channels/%1/messages"_s.arg(m_channelId), olderPageQuery(before));
    } catch (...) {
        if (self)
            _setLoadingMore(false);
        // Rethrown so that whoever awaits the task learns of the failure; loadMore() turns it into
        // actionFailed.
        throw;
    }
    if (!self)
        co_return;
    if (shown != m_shownGeneration) {
        // The list was reloaded meanwhile; this page belongs to the old one.
        _setLoadingMore(false);
        co_return;
    }
    const QJsonObject body = answer.toObject();
    _setHasMore(body.value(u"has_more"_s).toBool(false));
    // Messages already held are filtered out by id, so an overlap between the page and the list
    // cannot produce duplicate rows.
    QSet<QString> held;
    for (const Message &m : std::as_const(m_rows))
        held.insert(m.id);
    QList<Message> unseen;
    for (Message &m : decodePageOldestFirst(body.value(u"messages"_s).toArray()))
        if (!held.contains(m.id))
            unseen.append(std::move(m));
    // Announcing an insert for an empty page would give the range 0 to -1, which is not a valid
    // one for the model.
    if (!unseen.isEmpty()) {
        beginInsertRows({}, 0, int(unseen.size()) - 1);
        m_rows = unseen + m_rows;
        endInsertRows();
    }
    _setLoadingMore(false);
}

QString MessagesNotifier::sendMessage(const QString &content, const std::optional<QString> &replyToId)
{
    // The nonce is the link between this row and the server: it travels with the POST, comes back
    // in the answer or the realtime echo, and is also what retry() and dismiss() take.
    const QString nonce = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::optional<User> me = m_currentUser();
    Message optimistic;
    optimistic.id = u"optimistic_"_s + nonce;
    optimistic.channelId = m_channelId;
    optimistic.authorId = me ? me->id : QString();
    optimistic.content = content;
    optimistic.type = MessageType::defaultMsg;
    optimistic.replyToId = replyToId;
    optimistic.createdAt = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs());
    if (me) {
        optimistic.authorUsername = me->username;
        optimistic.authorDisplayName = me->displayName;
        optimistic.authorAvatarUrl = me->avatarUrl;
    }
    optimistic.isSending = true;
    optimistic.nonce = nonce;
    // Appended before the request starts, so the answer, the echo or the failure finds a row with
    // this nonce to work on.
    _append(optimistic);
    _post(nonce, content, replyToId);
    return nonce;
}

// Parameters are taken by value because the coroutine outlives the call that started it;
// references to the caller's strings would dangle after the first await.
QCoro::Task<> MessagesNotifier::_post(QString nonce, QString content, std::optional<QString> replyToId)
{
    QJsonObject body = jsonWith(u"content"_s, content);
    body.insert(u"nonce"_s, nonce);
    if (replyToId)
        body.insert(u"reply_to_id"_s, *replyToId);
    QPointer<MessagesNotifier> self(this);
    QJsonValue answer;
    try {
        answer = co_await m_gateway.post(u"/channels/%1/messages"_s.arg(m_channelId), body);
    } catch (...) {
        if (self)
            _markFailed(nonce);
        co_return;
    }
    if (self)
        _applyPostResponse(nonce, answer);
}

void MessagesNotifier::_applyPostResponse(const QString &nonce, const QJsonValue &answer)
{
    // An answer that is no message leaves the row untouched; an echo with the same nonce can still
    // replace it. If the echo came first, the row keeps its place and is simply overwritten again.
    if (!answer.isObject() || !answer.toObject().contains(u"id"_s))
        return;
    const std::optional<Message> confirmed = decodeMessage(answer);
    if (!confirmed)
        return;
    _replaceByNonce(nonce, [&](const Message &) { return *confirmed; });
}

void MessagesNotifier::_markFailed(const QString &nonce)
{
    QString preview;
    // The preview is taken while the row is being changed, which saves a second lookup. If the row
    // was dismissed meanwhile, the count is zero and nothing is announced.
    const int failed = _replaceByNonce(nonce, [&preview](const Message &m) {
        preview = markdownPlainText(m.content).simplified();
        return m.with(&Message::isSending, false).with(&Message::isFailed, true);
    });
    if (failed > 0)
        emit spokenNotice(preview.isEmpty() ? u"Message failed to send"_s : u"Message failed to send: "_s + preview, true);
}

// Rewrites each row carrying the nonce in place, so its position does not change, and returns how
// many there were. _handleNewMessage() relies on zero to know that the message is new to the list.
int MessagesNotifier::_replaceByNonce(const QString &nonce, const std::function<Message(const Message &)> &make)
{
    int replaced = 0;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!carriesNonce(m_rows.at(row), nonce))
            continue;
        m_rows[row] = make(m_rows.at(row));
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
        ++replaced;
    }
    return replaced;
}

void MessagesNotifier::_append(const Message &message)
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(message);
    endInsertRows();
    // Trimming comes after the insert has been closed, because the model must not begin a removal
    // inside an unfinished insertion.
    if (!m_active)
        _keepNewestPage();
}

void MessagesNotifier::_keepNewestPage()
{
    // A store lives for the whole session so that a channel opened again shows at once what it held,
    // and it stays on its topic. Away from the screen it holds only the newest page: a busy channel
    // left open in the background must not grow without bound. Older messages are one scroll away.
    const int extra = int(m_rows.size()) - kPageSize;
    if (extra <= 0)
        return;
    beginRemoveRows({}, 0, extra - 1);
    m_rows.remove(0, extra);
    endRemoveRows();
    // The rows just dropped still exist on the server, so loadOlder() must be allowed to fetch
    // them again even if the start of the channel had been reached.
    _setHasMore(true);
}

void MessagesNotifier::send(const QString &content)
{
    // The target's id is copied before the target is cleared, and clearing it closes the reply so
    // the next message is not sent as one too.
    std::optional<QString> replyToId;
    if (m_replyTarget)
        replyToId = m_replyTarget->id;
    sendMessage(content, replyToId);
    if (m_replyTarget)
        setReplyTarget({});
}

void MessagesNotifier::retry(const QString &nonce)
{
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const Message &m) { return carriesNonce(m, nonce); });
    if (it == m_rows.cend())
        return;
    // Copied out of the list because the rewrite below changes the row and may move the list's
    // storage, leaving the iterator unusable.
    const Message first = *it;
    _replaceByNonce(nonce, [](const Message &m) {
        return m.with(&Message::isSending, true).with(&Message::isFailed, false);
    });
    // The old nonce is reused, so the answer or echo lands on this same row and no second one is
    // added.
    _post(nonce, first.content, first.replyToId);
}

void MessagesNotifier::dismiss(const QString &nonce)
{
    // Goes from the last row to the first, so removing one does not shift the rows still to be
    // visited.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (!carriesNonce(m_rows.at(row), nonce))
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

// Sends the change without touching the rows; they follow when the matching realtime event
// arrives. deleteMessage() and reactTo() work the same way, and a failure goes to the caller.
QCoro::Task<> MessagesNotifier::editMessage(QString content, QString messageId)
{
    const QJsonObject body = jsonWith(u"content"_s, content);
    co_await m_gateway.patch(u"/messages/%1"_s.arg(messageId), body);
}

QCoro::Task<> MessagesNotifier::deleteMessage(QString messageId)
{
    co_await m_gateway.remove(u"/messages/%1"_s.arg(messageId));
}

QCoro::Task<> MessagesNotifier::reactTo(QString emoji, QString messageId)
{
    const QJsonObject body = jsonWith(u"emoji"_s, emoji);
    co_await m_gateway.post(u"/messages/%1/reactions"_s.arg(messageId), body);
}

void MessagesNotifier::_runReporting(const QString &action, QCoro::Task<> task)
{
    // The lambda has no captures and takes everything as parameters, which are copied into the
    // coroutine frame. Captures would live in the temporary lambda object and be gone once the
    // first await returns to the caller.
    [](QPointer<MessagesNotifier> self, QString action, QCoro::Task<> task) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            if (self)
                emit self->actionFailed(action, CaughtError::current());
        }
    }(this, action, std::move(task));
}

void MessagesNotifier::loadMore() { _runReporting(u"loadMore"_s, loadOlder()); }

void MessagesNotifier::edit(const QString &messageId, const QString &content)
{
    _runReporting(u"edit"_s, editMessage(content, messageId));
}

void MessagesNotifier::remove(const QString &messageId)
{
    _runReporting(u"remove"_s, deleteMessage(messageId));
}

void MessagesNotifier::toggleReaction(const QString &messageId, const QString &emoji)
{
    _runReporting(u"toggleReaction"_s, reactTo(emoji, messageId));
}

void MessagesNotifier::addReaction(const QString &messageId, const QString &emoji)
{
    _runReporting(u"addReaction"_s, reactTo(emoji, messageId));
}

void MessagesNotifier::sendTyping()
{
    m_gateway.push(_topic(), u"typing"_s, {});
}

void MessagesNotifier::setDraft(const QString &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void MessagesNotifier::setReplyTarget(const QVariant &message)
{
    std::optional<Message> target;
    // The type must be exactly Message; any other value, such as an empty variant, clears the
    // target. That is how send() closes the reply.
    if (message.canConvert<Message>() && message.metaType() == QMetaType::fromType<Message>())
        target = message.value<Message>();
    if (target == m_replyTarget)
        return;
    m_replyTarget = std::move(target);
    emit replyTargetChanged();
}

void MessagesNotifier::setEditTarget(const QVariant &message)
{
    std::optional<Message> target;
    if (message.metaType() == QMetaType::fromType<Message>())
        target = message.value<Message>();
    if (target == m_editTarget)
        return;
    m_editTarget = std::move(target);
    emit editTargetChanged();
}

bool MessagesNotifier::editLastOwnMessage()
{
    const std::optional<User> me = m_currentUser();
    if (!me)
        return false;
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it) {
        // Walks from the newest row back. Messages still sending or failed are passed over because
        // their optimistic id was made locally and the server could not find it for an edit.
        if (it->authorId != me->id || it->isSending || it->isFailed)
            continue;
        setEditTarget(QVariant::fromValue(*it));
        return true;
    }
    return false;
}

void MessagesNotifier::markActive(bool active)
{
    if (active != m_active) {
        m_active = active;
        emit activeChanged();
    }
    // Runs even if the store was inactive already, so rows gathered by scrolling back are dropped
    // whenever the view reports itself gone.
    if (!active) {
        _keepNewestPage();
        MemoryTrim::request();
    }
    // Opening a channel whose page is already there acknowledges the newest row; while the first
    // page is still loading, _fetchFirstPage() does so instead.
    if (active && m_status == Status::data && !m_rows.isEmpty())
        _ackChannel(m_rows.last().id);
}

void MessagesNotifier::refresh()
{
    if (!m_currentUser())
        return;
    // Paging starts over with the new first page, so an earlier "no more" must not hold back
    // loadOlder().
    _setHasMore(true);
    _setLoadingMore(false);
    _load();
}

QCoro::Task<> MessagesNotifier::_ackChannel(QString messageId)
{
    try {
        const QJsonObject body = jsonWith(u"last_message_id"_s, messageId);
        co_await m_gateway.post(u"/channels/%1/ack"_s.arg(m_channelId), body);
    } catch (...) {
        // A missed acknowledgement only leaves an unread mark behind.
    }
}

QCoro::Task<> MessagesNotifier::_refetchAndMerge()
{
    return _fetchFirstPage(true);
}

void MessagesNotifier::handleEvent(const QString &event, const QJsonObject &payload)
{
    // Events with other names fall through and are ignored.
    if (event == QLatin1String("new_message"))
        _handleNewMessage(payload);
    else if (event == QLatin1String("message_updated"))
        _handleMessageUpdated(payload);
    else if (event == QLatin1String("message_deleted"))
        _handleMessageDeleted(payload);
    else if (event == QLatin1String("reaction_updated"))
        _handleReactionUpdated(payload);
    else if (event == QLatin1String("typing"))
        _handleTyping(payload);
}

void MessagesNotifier::_handleNewMessage(const QJsonObject &payload)
{
    std::optional<Message> incoming = decodeMessage(payload);
    if (!incoming)
        return;
    // A message sent from this store comes back with its nonce and replaces the optimistic row, so
    // it is neither appended nor announced. Without a match it is a new message.
    const bool matched = incoming->nonce && !incoming->nonce->isEmpty()
                         && _replaceByNonce(*incoming->nonce, [&](const Message &) { return *incoming; }) > 0;
    if (!matched) {
        _append(*incoming);
        if (incoming->type == MessageType::system) {
            emit systemNotice(incoming->content);
        } else if (QAccessible::isActive()
                   && isSignalConnected(QMetaMethod::fromSignal(&MessagesNotifier::spokenNotice))) {
            // Words for a screen reader cost a Markdown pass per message: only when one listens.
            // One's own messages from another device are not news to the person at this one.
            const std::optional<User> me = m_currentUser();
            if (!me || incoming->authorId != me->id)
                emit spokenNotice(MessageRules::authorName(*incoming) + u": "_s
                                      + markdownPlainText(incoming->content).simplified(),
                                  false);
        }
    }
    if (m_active) {
        // Gathers acknowledgements: if three messages arrive before the event loop runs again,
        // only the first queues the call and the later two just update m_pendingAck, so one POST
        // goes out with the newest id. exchange() empties the field, which lets the next message
        // queue again.
        const bool queued = !m_pendingAck.isEmpty();
        m_pendingAck = incoming->id;
        if (!queued)
            QMetaObject::invokeMethod(this, [this] { _ackChannel(std::exchange(m_pendingAck, QString())); },
                                      Qt::QueuedConnection);
    }
}

void MessagesNotifier::_handleMessageUpdated(const QJsonObject &payload)
{
    const std::optional<Message> updated = decodeMessage(payload);
    if (!updated)
        return;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id != updated->id)
            continue;
        m_rows[row] = *updated;
        emit dataChanged(index(row), index(row));
    }
}

void MessagesNotifier::applyAuthorProfile(const AuthorProfile &profile)
{
    // Returns a changed copy and leaves the original alone, so callers can compare the two and
    // signal only real differences. For webhook messages the name stays but the picture still
    // follows the profile.
    auto restyled = [&profile](const Message &message) {
        // A webhook signs each of its messages with a name of its own.
        const bool signedByWebhook = message.metadata && message.metadata->value(u"webhook_username"_s).isString();
        return message.with(&Message::authorDisplayName, signedByWebhook ? message.authorDisplayName
                                                                          : std::optional<QString>(profile.displayName))
            .with(&Message::authorAvatarUrl, profile.avatarUrl);
    };
    for (int row = 0; row < m_rows.size(); ++row) {
        const Message &held = m_rows.at(row);
        // The row's author and the author of the message it quotes are tested separately: either,
        // both or neither may be this person.
        Message next = held.authorId == profile.userId ? restyled(held) : held;
        if (held.replyTo && held.replyTo->authorId == profile.userId)
            next.replyTo = restyled(*held.replyTo);
        if (next == held)
            continue;
        m_rows[row] = std::move(next);
        emit dataChanged(index(row), index(row));
    }
    // The reply bar and the edit bar quote a held message: keep them in step with the rows.
    if (m_replyTarget && m_replyTarget->authorId == profile.userId && restyled(*m_replyTarget) != *m_replyTarget) {
        m_replyTarget = restyled(*m_replyTarget);
        emit replyTargetChanged();
    }
    if (m_editTarget && m_editTarget->authorId == profile.userId && restyled(*m_editTarget) != *m_editTarget) {
        m_editTarget = restyled(*m_editTarget);
        emit editTargetChanged();
    }
}

void MessagesNotifier::_handleMessageDeleted(const QJsonObject &payload)
{
    const QString id = idText(payload.value(u"id"_s));
    // Backwards for the same reason as in dismiss(). An id that is not held, for example of a
    // message trimmed away, changes nothing.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (m_rows.at(row).id != id)
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

void MessagesNotifier::_handleReactionUpdated(const QJsonObject &payload)
{
    const QString id = idText(payload.value(u"message_id"_s));
    QList<Reaction> reactions;
    // The whole list is decoded before any row is touched. One bad reaction therefore discards the
    // event and the row keeps the reactions it had, rather than a partial set.
    try {
        for (const QJsonValue &value : payload.value(u"reactions"_s).toArray())
            reactions.append(Reaction::fromJson(value.toObject()));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Messages] dropped undecodable reactions:" << error.what();
        return;
    }
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id != id)
            continue;
        m_rows[row] = m_rows.at(row).with(&Message::reactions, reactions);
        emit dataChanged(index(row), index(row));
    }
}

void MessagesNotifier::_handleTyping(const QJsonObject &payload)
{
    const QString username = payload.value(u"username"_s).toString();
    if (username.isEmpty())
        return;
    const std::optional<User> me = m_currentUser();
    // The user's own typing can come back on the topic and must not be shown to them.
    if (me && me->username == username)
        return;
    // A name is listed once, in order of first appearance; further typing events for it only renew
    // the timer below and send no signal.
    if (!m_typingUsers.contains(username)) {
        m_typingUsers.append(username);
        emit typingUsersChanged();
    }
    m_typingTimers[username] = m_clock.schedule(kTypingShownFor, false, [this, username] { _expireTyping(username); });
}

void MessagesNotifier::_expireTyping(const QString &username)
{
    // Dropping the handle from inside its own callback is safe with both clocks.
    m_typingTimers.erase(username);
    if (m_typingUsers.removeAll(username) > 0)
        emit typingUsersChanged();
}

// ---------------------------------------------------------------------------------------------

MessagesFamily::MessagesFamily(MessagesGateway &gateway, CurrentUserSource currentUser, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_currentUser(std::move(currentUser))
    , m_clock(clock)
{
}

MessagesFamily::~MessagesFamily()
{
    clear();
}

// Looks up without creating, unlike get(), and returns null for a channel that has no store yet.
MessagesNotifier *MessagesFamily::find(const QString &channelId) const
{
    const auto it = m_entries.constFind(channelId);
    return it == m_entries.cend() ? nullptr : it->store;
}

MessagesNotifier *MessagesFamily::get(const QString &channelId)
{
    if (MessagesNotifier *store = find(channelId))
        return store;
    auto *store = new MessagesNotifier(channelId, m_gateway, m_currentUser, m_clock);
    // The store has no parent, and a QML engine may claim and delete such an object once script
    // code has received it. Explicit C++ ownership leaves deletion to clear().
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    connect(store, &MessagesNotifier::activeChanged, this, [this, store] {
        if (store->isActive())
            _onActivated(store);
    });
    connect(store, &MessagesNotifier::systemNotice, this,
            [this, channelId](const QString &content) { emit systemNotice(channelId, content); });
    // Starts with no holders: get() alone does not count as holding the store, acquire() does.
    m_entries.insert(channelId, Entry{store, 0});
    return store;
}

MessagesNotifier *MessagesFamily::acquire(const QString &channelId)
{
    MessagesNotifier *store = get(channelId);
    ++m_entries[channelId].holders;
    return store;
}

// Lowers the count but keeps the store at zero, so a reopened channel has its rows at once.
// Unknown channels and counts already at zero are ignored, which matters after clear() has
// discarded the old counts.
void MessagesFamily::release(const QString &channelId)
{
    auto it = m_entries.find(channelId);
    if (it != m_entries.end() && it->holders > 0)
        --it->holders;
}

int MessagesFamily::holders(const QString &channelId) const
{
    const auto it = m_entries.constFind(channelId);
    return it == m_entries.cend() ? 0 : it->holders;
}

void MessagesFamily::clear()
{
    // The map is emptied before any store is deleted, so lookups made meanwhile do not find a
    // dying store. The signal comes last, when handles can acquire new stores into the empty map.
    const auto entries = std::exchange(m_entries, {});
    for (const Entry &entry : entries)
        delete entry.store;
    if (!entries.isEmpty())
        emit cleared();
}

void MessagesFamily::applyAuthorProfile(const AuthorProfile &profile)
{
    for (const Entry &entry : std::as_const(m_entries))
        entry.store->applyAuthorProfile(profile);
}

// Deactivates the other stores, which also trims them to their newest page. Their activeChanged
// signal does not lead back here, because the connection made in get() tests isActive() first.
void MessagesFamily::_onActivated(MessagesNotifier *store)
{
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.store != store && entry.store->isActive())
            entry.store->markActive(false);
}

// ---------------------------------------------------------------------------------------------

MessagesHandle::MessagesHandle(QObject *parent)
    : QObject(parent)
{
    // The old store is already deleted and its holder count gone with the entry, so the handle
    // acquires again without releasing first.
    connect(&AppContainer::instance().messagesFamily(), &MessagesFamily::cleared, this, [this] {
        if (m_channelId.isEmpty())
            return;
        m_store = AppContainer::instance().messagesFamily().acquire(m_channelId);
        emit storeChanged();
    });
}

MessagesHandle::~MessagesHandle()
{
    // Gives back the hold taken in setChannelId(), but only while the container exists, since a
    // handle may be destroyed after it at shutdown.
    if (!m_channelId.isEmpty() && AppContainer::exists())
        AppContainer::instance().messagesFamily().release(m_channelId);
}

void MessagesHandle::setChannelId(const QString &channelId)
{
    if (channelId == m_channelId)
        return;
    MessagesFamily &family = AppContainer::instance().messagesFamily();
    if (!m_channelId.isEmpty())
        family.release(m_channelId);
    m_channelId = channelId;
    // An empty id means no channel and no store. Both fields are set before either signal goes
    // out, so a listener reading one while reacting to the other sees a matching pair.
    m_store = channelId.isEmpty() ? nullptr : family.acquire(channelId);
    emit channelIdChanged();
    emit storeChanged();
}

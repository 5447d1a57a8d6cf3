#pragma once

#include "core/network/friendly_errors.h"
#include "core/platform/clock.h"
#include "core/network/realtime_manager.h"
#include "shared/models/message.h"
#include "shared/models/user.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class MessagesGateway;

// Who is signed in, read each time it matters (the author of an optimistic copy, one's own typing
// events). None means nobody is signed in.
using CurrentUserSource = std::function<std::optional<User>()>;

// A person's name and picture as the messages they wrote show them.
struct AuthorProfile {
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;
    bool operator==(const AuthorProfile &) const = default;
};

// The profile a "member_updated" ({member}) or "user_updated" ({user}) payload carries; none for
// any other event or a payload without a user id and a display name.
std::optional<AuthorProfile> authorProfileFromEvent(const QString &event, const QJsonObject &payload);

// The store of one channel's messages (server channels and direct conversations alike): the newest
// page of history, older pages on demand, live events of "channel:<id>", optimistic sends matched
// to the server's copy by nonce, and the channel's typing users, reply target and edit target.
//
// As a list model the rows are in display order, OLDEST FIRST: row 0 is the oldest message loaded,
// the last row the newest. A new message is one rowsInserted at the end, an older page one
// rowsInserted at the start, an edit or reaction a dataChanged; only a (re)load resets the model.
//
// Edits, deletions and reactions change nothing locally: the backend's realtime echo does. Their
// failures come back through `actionFailed` (from the Q_INVOKABLEs) or as the thrown request error
// (from the coroutine forms).
class MessagesNotifier : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("get it from AppContainer.messagesFor(channelId)")
    Q_PROPERTY(QString channelId READ channelId CONSTANT)
    // "loading" | "data" | "error"
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // The failure of the first page, for ApiErrorView; not an error otherwise.
    Q_PROPERTY(CaughtError error READ error NOTIFY statusChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(QStringList typingUsers READ typingUsers NOTIFY typingUsersChanged)
    // A Message, or null.
    Q_PROPERTY(QVariant replyTarget READ replyTargetVariant NOTIFY replyTargetChanged)
    Q_PROPERTY(QVariant editTarget READ editTargetVariant NOTIFY editTargetChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    // What the user typed and has not sent yet, kept while they look at other channels.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)

public:
    enum Role {
        MessageRole = Qt::UserRole + 1,
        MessageIdRole,
        NonceRole,
        IsSendingRole,
        IsFailedRole,
    };
    Q_ENUM(Role)

    static constexpr int kPageSize = 50;
    static constexpr std::chrono::milliseconds kTypingShownFor{3000};

    // Starts loading the newest page at once (unless nobody is signed in).
    MessagesNotifier(QString channelId, MessagesGateway &gateway, CurrentUserSource currentUser,
                     Clock &clock = Clock::system(), QObject *parent = nullptr);
    // Leaves the topic, cancels the typing timers; answers still on their way are dropped.
    ~MessagesNotifier() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString channelId() const { return m_channelId; }
    QString status() const;
    CaughtError error() const { return m_error; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    QStringList typingUsers() const { return m_typingUsers; }
    const std::optional<Message> &replyTarget() const { return m_replyTarget; }
    const std::optional<Message> &editTarget() const { return m_editTarget; }
    bool isActive() const { return m_active; }
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    // The held messages, oldest first.
    const QList<Message> &messages() const { return m_rows; }

    // Operations whose failure the caller handles (they throw the request error).
    QCoro::Task<> loadOlder();
    QCoro::Task<> editMessage(QString content, QString messageId);
    QCoro::Task<> deleteMessage(QString messageId);
    QCoro::Task<> reactTo(QString emoji, QString messageId);
    // Never throws: a failure marks the optimistic copy failed. Returns the nonce.
    QString sendMessage(const QString &content, const std::optional<QString> &replyToId = std::nullopt);

    // For views. Failures of loadMore/edit/remove/toggleReaction are reported by `actionFailed`.
    Q_INVOKABLE void loadMore();
    // Sends with the reply target's id, when there is one, and clears the reply target.
    Q_INVOKABLE void send(const QString &content);
    Q_INVOKABLE void retry(const QString &nonce);
    Q_INVOKABLE void dismiss(const QString &nonce);
    Q_INVOKABLE void edit(const QString &messageId, const QString &content);
    Q_INVOKABLE void remove(const QString &messageId);
    Q_INVOKABLE void toggleReaction(const QString &messageId, const QString &emoji);
    // The same request as toggleReaction, chosen from the picker; its failure is reported as "addReaction".
    Q_INVOKABLE void addReaction(const QString &messageId, const QString &emoji);
    // Pushes one typing notice; the composer decides how often.
    Q_INVOKABLE void sendTyping();
    Q_INVOKABLE void setReplyTarget(const QVariant &message);
    Q_INVOKABLE void setEditTarget(const QVariant &message);
    // Starts editing the signed-in user's newest message (one the server holds); false when there is none.
    Q_INVOKABLE bool editLastOwnMessage();
    // The view says whether this channel is on screen. Becoming active acknowledges the newest
    // message; while active, each new message is acknowledged. Only one channel is active at a time
    // when the stores come from MessagesFamily.
    Q_INVOKABLE void markActive(bool active);
    // Loads the newest page again from scratch (the retry of a failed first load).
    Q_INVOKABLE void refresh();

    // Feeds one realtime frame of this channel's topic (also what the subscription calls).
    void handleEvent(const QString &event, const QJsonObject &payload);
    // Shows the person's new name and picture on every held message they wrote or that quotes them.
    void applyAuthorProfile(const AuthorProfile &profile);

signals:
    void statusChanged();
    void hasMoreChanged();
    void loadingMoreChanged();
    void typingUsersChanged();
    void replyTargetChanged();
    void editTargetChanged();
    void activeChanged();
    void draftChanged();
    // `action` is "loadMore", "edit", "remove", "toggleReaction" or "addReaction"; word it with
    // friendlyApiError and MessageView.actionFallback.
    void actionFailed(const QString &action, const CaughtError &error);
    // A system message arrived; the shell shows its content as a toast.
    void systemNotice(const QString &content);
    // Something a screen reader should say while this channel is open: another person's new
    // message (polite) or one of ours that failed to send (urgent).
    void spokenNotice(const QString &text, bool urgent);

private:
    enum class Status { loading, data, error };

    QCoro::Task<> _load();
    QCoro::Task<> _fetchFirstPage(bool reconnect);
    QCoro::Task<> _post(QString nonce, QString content, std::optional<QString> replyToId);
    QCoro::Task<> _refetchAndMerge();
    QCoro::Task<> _ackChannel(QString messageId);
    void _runReporting(const QString &action, QCoro::Task<> task);
    void _applyPostResponse(const QString &nonce, const QJsonValue &answer);
    void _markFailed(const QString &nonce);
    // Replaces every row carrying `nonce` with `make(row)`; returns how many there were.
    int _replaceByNonce(const QString &nonce, const std::function<Message(const Message &)> &make);
    void _append(const Message &message);
    void _keepNewestPage();
    void _handleNewMessage(const QJsonObject &payload);
    void _handleMessageUpdated(const QJsonObject &payload);
    void _handleMessageDeleted(const QJsonObject &payload);
    void _handleReactionUpdated(const QJsonObject &payload);
    void _handleTyping(const QJsonObject &payload);
    void _expireTyping(const QString &username);
    void _subscribe();
    void _setStatus(Status status, CaughtError error = {});
    void _setHasMore(bool hasMore);
    void _setLoadingMore(bool loading);
    QString _topic() const { return QStringLiteral("channel:") + m_channelId; }

    const QString m_channelId;
    MessagesGateway &m_gateway;
    CurrentUserSource m_currentUser;
    Clock &m_clock;

    QList<Message> m_rows; // oldest first
    Status m_status = Status::loading;
    CaughtError m_error;
    bool m_hasMore = true;
    bool m_loadingMore = false;
    bool m_active = false;
    // The newest message that arrived on screen and still waits for its acknowledgement: a burst
    // of arrivals in one turn of the event loop is acknowledged once, by its newest message.
    QString m_pendingAck;
    // Every first-page request (load, retry, reconnect) takes the next number; an answer is applied
    // only when it is newer than the one shown, so a late older answer never replaces a newer one,
    // while an answer overtaken only by a request still on its way is not thrown away.
    quint64 m_loadGeneration = 0;
    quint64 m_shownGeneration = 0;
    // First-page requests on their way; the last one to fail while nothing is shown shows the error.
    int m_pagesInFlight = 0;
    QStringList m_typingUsers;
    std::map<QString, std::unique_ptr<ScheduledCall>> m_typingTimers;
    QString m_draft;
    std::optional<Message> m_replyTarget;
    std::optional<Message> m_editTarget;
    std::function<void()> m_unsubscribe;
    bool m_joined = false;
    QMetaObject::Connection m_connectedWatch;

    QVariant replyTargetVariant() const;
    QVariant editTargetVariant() const;
};

// The keyed family of message stores, one per channel id. A store lives until the signed-in user
// changes (`clear`), whether or not a view shows it: messages still sending or failed, the reply and
// edit targets and the draft outlive a visit to another channel, and coming back shows what is held
// at once. Views count themselves as holders (`acquire`/`release`, `MessagesHandle` in QML) so the
// family knows what is on screen; letting go never tears a store down.
class MessagesFamily : public QObject {
    Q_OBJECT
public:
    MessagesFamily(MessagesGateway &gateway, CurrentUserSource currentUser, Clock &clock = Clock::system(),
                   QObject *parent = nullptr);
    ~MessagesFamily() override;

    MessagesNotifier *get(const QString &channelId);
    MessagesNotifier *acquire(const QString &channelId);
    void release(const QString &channelId);
    // Drops every store (the signed-in user changed).
    void clear();
    // Hands a profile change to every store (they are not on the topics that announce it).
    void applyAuthorProfile(const AuthorProfile &profile);
    MessagesNotifier *find(const QString &channelId) const;
    int holders(const QString &channelId) const;

signals:
    // Every store was dropped; holders take a fresh one.
    void cleared();
    // A system message arrived in some channel; its content is shown as a toast.
    void systemNotice(const QString &channelId, const QString &content);

private:
    struct Entry {
        MessagesNotifier *store;
        int holders;
    };
    void _onActivated(MessagesNotifier *store);

    MessagesGateway &m_gateway;
    CurrentUserSource m_currentUser;
    Clock &m_clock;
    QHash<QString, Entry> m_entries;
};

// Holds the store of `channelId` for as long as this object lives and the id stays the same:
//   MessagesHandle { id: held; channelId: root.channelId }
//   ListView { model: held.store }
class MessagesHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelIdChanged)
    Q_PROPERTY(MessagesNotifier *store READ store NOTIFY storeChanged)

public:
    explicit MessagesHandle(QObject *parent = nullptr);
    ~MessagesHandle() override;

    QString channelId() const { return m_channelId; }
    void setChannelId(const QString &channelId);
    MessagesNotifier *store() const { return m_store; }

signals:
    void channelIdChanged();
    void storeChanged();

private:
    QString m_channelId;
    QPointer<MessagesNotifier> m_store;
};

#pragma once

#include "features/friends/domain/friend_records.h"

#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>

// What the people search needs from the rest of the client; the defaults reach the signed-in
// session's REST client, friend requests and conversations.
struct UserSearchBackend {
    std::function<QCoro::Task<QList<SearchResult>>(QString query)> search;
    std::function<QCoro::Task<>(QString username)> sendRequest;
    // Answers the conversation id.
    std::function<QCoro::Task<QString>(QString userId)> openDm;
};

// The state of one people search dialog: the typed text searched after a pause, the hits, and the
// people whose request or conversation is on its way. It lives and dies with its dialog.
class AppContainer;

class UserSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // What the body says when there are no results.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textChanged)
    Q_PROPERTY(QStringList busyMarks READ busyMarks NOTIFY busyChanged)

public:
    static constexpr int kDebounceMs = 300;

    explicit UserSearch(QObject *parent = nullptr);
    ~UserSearch() override;

    // The services of that container's signed-in session.
    static UserSearchBackend backendOf(AppContainer &container);
    // Replaces the signed-in session's services (tests); only before the first search.
    void setBackend(UserSearchBackend backend) { m_backend = std::move(backend); }

    QString text() const { return m_text; }
    void setText(const QString &text);
    QVariantList results() const { return variantsOf(m_results); }
    const QList<SearchResult> &resultList() const { return m_results; }
    bool searching() const { return m_searching; }
    QString errorText() const { return m_errorText; }
    QString emptyText() const;
    QStringList busyMarks() const { return m_busy; }

    // A row is busy while its friend request or its conversation is on its way.
    Q_INVOKABLE bool isBusy(const QString &userId) const;
    Q_INVOKABLE void addFriend(const QString &userId, const QString &username);
    Q_INVOKABLE void sendMessage(const QString &userId);
    // The dialog closed: no search runs any more and no answer reaches it.
    Q_INVOKABLE void close();

signals:
    void textChanged();
    void resultsChanged();
    void searchingChanged();
    void errorTextChanged();
    void busyChanged();
    // A failure to show as a toast.
    void failed(const QString &message);
    // A conversation is ready; the dialog closes and shows it.
    void conversationOpened(const QString &conversationId);

private:
    QCoro::Task<> runSearch(QString query);
    QCoro::Task<> runAddFriend(QString userId, QString username);
    QCoro::Task<> runSendMessage(QString userId);
    UserSearchBackend &backend();
    void setSearching(bool on);
    void setErrorText(const QString &text);
    void mark(const QString &key, bool on);

    UserSearchBackend m_backend;
    QTimer m_debounce;
    QString m_text;
    QList<SearchResult> m_results;
    bool m_searching = false;
    bool m_closed = false;
    quint64 m_generation = 0;
    QString m_errorText;
    QStringList m_busy;
};

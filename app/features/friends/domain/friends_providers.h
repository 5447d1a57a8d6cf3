#pragma once

#include "core/network/friendly_errors.h"
#include "features/friends/domain/friend_records.h"
#include "features/servers/domain/load_status.h"

#include <QJsonArray>
#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>

class ApiClient;

// A list fetched from one endpoint, in the shared load state. A reload keeps the previous value
// visible (`hasValue`) while it runs and after it fails; the newest reload wins over older answers.
class FetchedListHolder : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)

public:
    FetchedListHolder(ApiClient &api, QString path, QString arrayKey, QObject *parent = nullptr);

    LoadStatus status() const { return m_status; }
    QString statusName() const { return loadStatusName(m_status); }
    CaughtError error() const { return m_error; }
    bool hasValue() const { return m_hasValue; }
    // Each list's records as maps for the views.
    virtual QVariantList items() const { return {}; }

    // Loading again, then the data or the error. Awaitable from C++; views call refresh().
    QCoro::Task<> reload();
    Q_INVOKABLE void refresh();

signals:
    void changed();

protected:
    // Takes the fetched array in place of the list.
    virtual void store(const QJsonArray &) {}
    // A local edit: the value becomes data without asking the server again.
    void publishEdit();

    ApiClient &m_api;

private:
    const QString m_path;
    const QString m_arrayKey;
    LoadStatus m_status = LoadStatus::loading;
    CaughtError m_error;
    bool m_hasValue = false;
    quint64 m_generation = 0;
};

class FriendsNotifier : public FetchedListHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the friends module")

public:
    explicit FriendsNotifier(ApiClient &api, QObject *parent = nullptr);
    const QList<FriendInfo> &friends() const { return m_friends; }
    QVariantList items() const override { return variantsOf(m_friends); }

    // Drops every entry of that user after the server agreed; no reload.
    QCoro::Task<> removeFriend(QString userId);

protected:
    void store(const QJsonArray &elements) override;

private:
    QList<FriendInfo> m_friends;
};

class PendingRequestsNotifier : public FetchedListHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the friends module")

public:
    PendingRequestsNotifier(ApiClient &api, FriendsNotifier &friends, QObject *parent = nullptr);
    const QList<PendingRequest> &requests() const { return m_requests; }
    QVariantList items() const override { return variantsOf(m_requests); }

    QCoro::Task<> sendRequest(QString username);
    // Drops that request and has the friend list fetched again, as it gained someone.
    QCoro::Task<> acceptRequest(QString friendshipId);
    // Declines an incoming request or cancels a sent one; drops it locally.
    QCoro::Task<> rejectRequest(QString friendshipId);

protected:
    void store(const QJsonArray &elements) override;

private:
    void drop(const QString &friendshipId);

    FriendsNotifier &m_friends;
    QList<PendingRequest> m_requests;
};

class BlockedUsersNotifier : public FetchedListHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the friends module")

public:
    BlockedUsersNotifier(ApiClient &api, FriendsNotifier &friends, PendingRequestsNotifier &pending,
                         QObject *parent = nullptr);
    const QList<FriendInfo> &blocked() const { return m_blocked; }
    QVariantList items() const override { return variantsOf(m_blocked); }

    // Blocking ends friendships and requests on the server, so both of those lists reload too.
    QCoro::Task<> block(QString userId);
    QCoro::Task<> unblock(QString userId);

protected:
    void store(const QJsonArray &elements) override;

private:
    FriendsNotifier &m_friends;
    PendingRequestsNotifier &m_pending;
    QList<FriendInfo> m_blocked;
};

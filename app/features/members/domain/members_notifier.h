#pragma once

#include "features/servers/domain/server_topic_listener.h"

#include "features/servers/domain/load_status.h"
#include "shared/models/server.h"

#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class ApiClient;
class RealtimeManager;
struct RealtimeFrame;

// The name a member is shown by: nickname, else display name, else user name, else "Unknown".
QString memberShownName(const ServerMemberInfo &member);
// The members whose status counts as online (above 0) or offline, each in list order.
QList<ServerMemberInfo> onlineMembers(const QList<ServerMemberInfo> &members);
QList<ServerMemberInfo> offlineMembers(const QList<ServerMemberInfo> &members);
// The list after a "presence_update" payload; none when the payload is not one to apply.
std::optional<QList<ServerMemberInfo>> applyPresence(const QList<ServerMemberInfo> &members, const QJsonObject &payload);
// The list after a "member_joined" (the member is added last, as the list is ordered by joining,
// or replaced when already listed), "member_updated" (the listed member is replaced where it stands:
// a new role, name or picture) or "member_left" payload; none when the payload is not one to apply
// or belongs to another server.
std::optional<QList<ServerMemberInfo>> applyMembership(const QList<ServerMemberInfo> &members, const QString &serverId,
                                                       const QString &event, const QJsonObject &payload);

// One server's member list with live presence. While it lives it keeps the server's topic joined,
// applies presence changes, joins, updates and departures as they come and fetches the list again when the connection returns.
class MembersNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString serverId READ serverId CONSTANT)
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList members READ memberList NOTIFY changed)
    Q_PROPERTY(QVariantList online READ onlineList NOTIFY changed)
    Q_PROPERTY(QVariantList offline READ offlineList NOTIFY changed)

public:
    MembersNotifier(QString serverId, ApiClient &api, RealtimeManager *realtime, QObject *parent = nullptr);
    ~MembersNotifier() override;

    QString serverId() const { return m_serverId; }
    LoadStatus status() const { return m_status; }
    QString statusName() const { return loadStatusName(m_status); }
    CaughtError error() const { return m_error; }
    const QList<ServerMemberInfo> &members() const { return m_members; }
    bool isDisposed() const { return m_disposed; }

    // Tears the instance down and builds it again (after kicks, bans and role changes).
    Q_INVOKABLE void rebuild();
    void dispose();

    Q_INVOKABLE QString shownName(const ServerMemberInfo &member) const { return memberShownName(member); }

signals:
    void changed();

private:
    void _build();
    void _tearDown();
    void _listenForPresence();
    void _onServerEvent(const RealtimeFrame &frame);
    QCoro::Task<QList<ServerMemberInfo>> _fetch();
    QCoro::Task<> _firstLoad(quint64 generation);
    QCoro::Task<> _reload();
    QVariantList memberList() const;
    QVariantList onlineList() const;
    QVariantList offlineList() const;

    const QString m_serverId;
    ApiClient &m_api;
    RealtimeManager *m_realtime;
    LoadStatus m_status = LoadStatus::loading;
    CaughtError m_error;
    QList<ServerMemberInfo> m_members;
    quint64 m_generation = 0;
    bool m_disposed = false;
    ServerTopicListener m_listener;
};

class MemberRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static MemberRules *create(QQmlEngine *, QJSEngine *) { return new MemberRules; }
    // Takes a member record, or a map with the same keys (previews hand those in).
    Q_INVOKABLE QString shownName(const QVariant &member) const;
};

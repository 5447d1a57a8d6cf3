#pragma once

#include "core/network/friendly_errors.h"
#include "features/moderation/domain/role_records.h"
#include "features/servers/domain/load_status.h"

#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>
#include <optional>

class ApiClient;

// One server's roles and the permission flags the backend offers, in the shared load state. A
// refresh keeps the previous value readable while it runs; the newest refresh wins.
class RolesNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the moderation module")
    Q_PROPERTY(QString serverId READ serverId CONSTANT)
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(QVariantList roles READ roleList NOTIFY changed)
    Q_PROPERTY(QVariantList flags READ flagList NOTIFY changed)

public:
    RolesNotifier(QString serverId, ApiClient &api, QObject *parent = nullptr);

    QString serverId() const { return m_serverId; }
    LoadStatus status() const { return m_status; }
    QString statusName() const { return loadStatusName(m_status); }
    CaughtError error() const { return m_error; }
    bool hasValue() const { return m_hasValue; }
    const RolesPayload &payload() const { return m_payload; }

    QCoro::Task<RolesPayload> build();
    // Loading, then the answer of build() or its error. Awaitable from C++; views call refresh().
    QCoro::Task<> reload();
    Q_INVOKABLE void refresh();
    // Holds this value as if it had been fetched (previews of the dialog).
    void publish(RolesPayload payload);

    // Each of these refreshes the roles after the backend agreed; failures reach the caller.
    QCoro::Task<> createRole(QString name);
    QCoro::Task<> updateRole(QString roleId, QString name, std::optional<qint64> permissions);
    QCoro::Task<> deleteRole(QString roleId);
    // None gives the member the server's default role again.
    QCoro::Task<> setMemberRole(QString userId, std::optional<QString> roleId);

    // The role editor's rules over this server's flags; masks travel as numbers.
    Q_INVOKABLE QVariantList permissionRows(double mask) const;
    Q_INVOKABLE bool hasAdministrator(double mask) const;
    Q_INVOKABLE double toggledMask(double mask, double flagValue, bool checked) const;
    Q_INVOKABLE bool roleModified(const QString &roleId, const QString &nameText, double mask) const;
    Q_INVOKABLE QString roleToSelect(const QString &selectedId) const;

signals:
    void changed();

private:
    QVariantList roleList() const;
    QVariantList flagList() const;

    const QString m_serverId;
    ApiClient &m_api;
    LoadStatus m_status = LoadStatus::loading;
    CaughtError m_error;
    bool m_hasValue = false;
    RolesPayload m_payload;
    quint64 m_generation = 0;
};

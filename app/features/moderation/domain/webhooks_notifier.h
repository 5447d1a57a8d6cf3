#pragma once

#include "core/network/friendly_errors.h"
#include "features/moderation/domain/role_records.h"
#include "features/servers/domain/load_status.h"

#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>

class ApiClient;

// One server's webhooks in the shared load state. The list never holds a secret URL: only the
// answer to create() does, and it is handed to the caller, not kept.
class WebhooksNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the moderation module")
    Q_PROPERTY(QString serverId READ serverId CONSTANT)
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList webhooks READ webhookList NOTIFY changed)

public:
    WebhooksNotifier(QString serverId, ApiClient &api, QObject *parent = nullptr);

    QString serverId() const { return m_serverId; }
    LoadStatus status() const { return m_status; }
    QString statusName() const { return loadStatusName(m_status); }
    CaughtError error() const { return m_error; }
    const QList<WebhookInfo> &webhooks() const { return m_webhooks; }

    QCoro::Task<QList<WebhookInfo>> build();
    QCoro::Task<> reload();
    Q_INVOKABLE void refresh();
    // Holds this list as if it had been fetched (previews of the dialog).
    void publish(QList<WebhookInfo> webhooks);

    // The list is fetched again before the created webhook (with its URL) is handed back.
    QCoro::Task<WebhookInfo> create(QString channelId, QString name);
    QCoro::Task<> remove(QString webhookId);

signals:
    void changed();

private:
    QVariantList webhookList() const;

    const QString m_serverId;
    ApiClient &m_api;
    LoadStatus m_status = LoadStatus::loading;
    CaughtError m_error;
    QList<WebhookInfo> m_webhooks;
    quint64 m_generation = 0;
};

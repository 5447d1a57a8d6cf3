#pragma once

#include "core/network/friendly_errors.h"
#include "features/status/domain/server_status.h"

#include <QJsonValue>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>

// The backend's health as a load state: "loading", "data" or "error". Made on first use.
class ServerStatusNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(ServerStatus data READ data NOTIFY changed)
    // The failure, for ApiErrorView.
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)

public:
    // GET "/status"; yields the decoded answer (undefined for an answer without a body).
    using Fetcher = std::function<QCoro::Task<QJsonValue>()>;

    explicit ServerStatusNotifier(Fetcher fetch, QObject *parent = nullptr);

    enum class Status { loading, data, error };
    Status state() const { return m_status; }
    QString statusName() const;
    ServerStatus data() const { return m_data; }
    CaughtError error() const { return m_error; }

    // Starts over: loading, then the new answer or the error.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QCoro::Task<> _load();

    Fetcher m_fetch;
    Status m_status = Status::loading;
    ServerStatus m_data;
    CaughtError m_error;
    quint64 m_generation = 0;
};

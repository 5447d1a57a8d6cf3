#pragma once

#include "core/network/realtime_manager.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <functional>

class ApiClient;

// What a channel's message store needs from the backend: the REST calls it makes and the realtime
// topic it listens to. Kept behind this seam so tests can decide when each answer lands, which is
// where ordering faults (an echo before the POST answer, a page arriving after a reconnect) live.
class MessagesGateway : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Each call answers with the decoded body or fails with the request's error.
    virtual QCoro::Task<QJsonValue> get(QString path, QVariantMap query) = 0;
    virtual QCoro::Task<QJsonValue> post(QString path, QJsonValue body) = 0;
    virtual QCoro::Task<QJsonValue> patch(QString path, QJsonValue body) = 0;
    virtual QCoro::Task<QJsonValue> remove(QString path) = 0;

    virtual void joinTopic(const QString &topic) = 0;
    virtual void leaveTopic(const QString &topic) = 0;
    [[nodiscard]] virtual std::function<void()> subscribe(const QString &topic, RealtimeManager::Handler handler) = 0;
    virtual void push(const QString &topic, const QString &event, const QJsonObject &payload) = 0;

signals:
    // The realtime connection is (again) up; missed events are never replayed, so holders re-fetch.
    void connected();
};

// The gateway of the running client: the one ApiClient and the one RealtimeManager.
class LiveMessagesGateway final : public MessagesGateway {
    Q_OBJECT
public:
    LiveMessagesGateway(ApiClient &api, RealtimeManager &realtime, QObject *parent = nullptr);

    QCoro::Task<QJsonValue> get(QString path, QVariantMap query) override;
    QCoro::Task<QJsonValue> post(QString path, QJsonValue body) override;
    QCoro::Task<QJsonValue> patch(QString path, QJsonValue body) override;
    QCoro::Task<QJsonValue> remove(QString path) override;
    void joinTopic(const QString &topic) override;
    void leaveTopic(const QString &topic) override;
    std::function<void()> subscribe(const QString &topic, RealtimeManager::Handler handler) override;
    void push(const QString &topic, const QString &event, const QJsonObject &payload) override;

private:
    ApiClient &m_api;
    RealtimeManager &m_realtime;
};

/*
 * Puts an abstract interface between the composer and the network, so code written against it can
 * also run on another implementation than the live one.
 */
#pragma once

#include "core/network/upload_service.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

class ApiClient;

// The backend calls the composer makes itself (commands, the AI question, the dev agent, uploads).
class ComposerGateway {
public:
    virtual ~ComposerGateway() = default;
    // Arguments are taken by value because a coroutine can suspend and outlive the caller's own
    // strings; a reference would dangle by then.
    virtual QCoro::Task<QJsonValue> post(QString path, QJsonValue body) = 0;
    virtual QCoro::Task<UploadResult> upload(QString contentType, QString filePath, QString fileName) = 0;
    virtual QCoro::Task<> startAgent(QString channelId, QString request) = 0;
};

class LiveComposerGateway final : public ComposerGateway {
public:
    LiveComposerGateway(ApiClient &api, UploadService &uploads);
    QCoro::Task<QJsonValue> post(QString path, QJsonValue body) override;
    QCoro::Task<UploadResult> upload(QString contentType, QString filePath, QString fileName) override;
    QCoro::Task<> startAgent(QString channelId, QString request) override;

private:
    ApiClient &m_api;
    UploadService &m_uploads;
};

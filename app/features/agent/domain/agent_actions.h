#pragma once

#include <QJsonObject>
#include <QString>
#include <QCoro/QCoroTask>

class ApiClient;

// The calls that start and drive an agent session. Answers are not read: the agent replies in the
// channel. Failures propagate to the caller.
class AgentActions {
public:
    explicit AgentActions(ApiClient &api)
        : m_api(api)
    {
    }
    QCoro::Task<> start(QString channelId, QString prompt);
    QCoro::Task<> act(QString sessionId, QString action, QString comment, QString scope, QString changeId);

    static QJsonObject actionBody(const QString &sessionId, const QString &action, const QString &comment,
                                  const QString &scope, const QString &changeId);

private:
    ApiClient &m_api;
};

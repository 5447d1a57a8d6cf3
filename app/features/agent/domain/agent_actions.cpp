/*
 * Turns session commands into JSON posts through the ApiClient it is given, which must outlive it;
 * act() builds its body with actionBody(), start() needs none of that.
 */
#include "features/agent/domain/agent_actions.h"

#include "core/network/api_client.h"
#include "features/agent/domain/agent_payloads.h"

using namespace Qt::StringLiterals;

QJsonObject AgentActions::actionBody(const QString &sessionId, const QString &action, const QString &comment,
                                     const QString &scope, const QString &changeId)
{
    // The scope travels only inside the nonce. Equal arguments give an equal nonce, and the
    // argument order here differs from actionBody()'s own, which the compiler cannot catch among
    // strings.
    QJsonObject body{{u"action"_s, action}, {u"nonce"_s, AgentRules::nonce(sessionId, action, changeId, scope, comment)}};
    if (!changeId.isEmpty())
        body.insert(u"change_id"_s, changeId);
    if (!comment.isEmpty())
        body.insert(u"comment"_s, comment);
    return body;
}

QCoro::Task<> AgentActions::start(QString channelId, QString prompt)
{
    const QJsonObject body{{u"channel_id"_s, channelId}, {u"prompt"_s, prompt}};
    co_await m_api.post(u"/agent/sessions"_s, body);
}

QCoro::Task<> AgentActions::act(QString sessionId, QString action, QString comment, QString scope, QString changeId)
{
    const QJsonObject body = actionBody(sessionId, action, comment, scope, changeId);
    co_await m_api.post(u"/agent/sessions/"_s + sessionId + u"/actions"_s, body);
}

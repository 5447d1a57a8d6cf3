#pragma once

#include "features/agent/domain/agent_actions.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

class ApiClient;

// The development agent for QML: which messages are agent cards, what each card shows, and the
// session calls behind its buttons. Only the requester of a session sees the buttons.
class AgentModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentUserId READ currentUserId NOTIFY currentUserIdChanged)

public:
    AgentModule(ApiClient &api, QObject *parent = nullptr);
    static AgentModule *create(QQmlEngine *, QJSEngine *);

    QString currentUserId() const { return m_userId; }
    void setCurrentUserId(const QString &id);

    Q_INVOKABLE bool canRender(const QVariant &metadata) const;
    // Everything a card draws, worked out from its payload; { kind: "unsupported" } when it does
    // not parse.
    Q_INVOKABLE QVariantMap card(const QVariant &metadata) const;
    // The toggle line of a diff card.
    Q_INVOKABLE QVariantMap diffToggle(int lineCount, bool truncated, bool expanded) const;
    Q_INVOKABLE bool isRequester(const QString &requesterId) const;

    Q_INVOKABLE QJSValue start(const QString &channelId, const QString &prompt);
    Q_INVOKABLE QJSValue act(const QString &sessionId, const QString &action, const QString &comment,
                             const QString &scope, const QString &changeId);

    static QVariantMap cardOf(const QJsonObject &metadata);
    static QVariantMap diffToggleOf(int lineCount, bool truncated, bool expanded);

signals:
    void currentUserIdChanged();

private:
    AgentActions m_actions;
    QString m_userId;
};

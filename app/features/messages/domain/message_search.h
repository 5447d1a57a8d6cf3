#pragma once

#include "shared/models/message.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <QCoro/QCoroTask>
#include <optional>

class MessagesGateway;

// The state of the search dialog of one channel: the last results shown and whether a search runs.
// A failed search keeps the results shown before it; when searches overlap, each answer replaces
// the results as it arrives, so the last one to land is what stays.
class MessageSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelIdChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // False until a search has completed.
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY resultsChanged)
    // Message values, in the order received.
    Q_PROPERTY(QVariantList results READ resultList NOTIFY resultsChanged)
    // The same as rows for a list view: { message, preview (its text without Markdown), search } (delegates act
    // through `search`).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY resultsChanged)

public:
    explicit MessageSearch(QObject *parent = nullptr);
    MessageSearch(MessagesGateway &gateway, QObject *parent = nullptr);

    QString channelId() const { return m_channelId; }
    void setChannelId(const QString &id);
    bool searching() const { return m_running > 0; }
    bool hasResults() const { return m_results.has_value(); }
    const std::optional<QList<Message>> &results() const { return m_results; }
    QVariantList resultList() const;
    QVariantList rows() const;

    // Does nothing for a query that is empty once trimmed.
    Q_INVOKABLE void search(const QString &query);
    // A result row was chosen.
    Q_INVOKABLE void choose(const QVariant &message) { emit chosen(message); }

signals:
    void chosen(const QVariant &message);
    void channelIdChanged();
    void searchingChanged();
    void resultsChanged();

private:
    QCoro::Task<> _search(QString query);

    MessagesGateway &m_gateway;
    QString m_channelId;
    int m_running = 0;
    std::optional<QList<Message>> m_results;
};

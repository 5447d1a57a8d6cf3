/*
 * Runs message searches for one channel through the gateway and keeps the last decoded answer for
 * a dialog to show. search() trims the query and starts the coroutine _search(), which counts
 * itself in m_running, awaits the REST answer and replaces m_results before signalling.
 * resultList() and rows() build their lists afresh from m_results on each read.
 */
#include "features/messages/domain/message_search.h"

#include "core/state/app_container.h"
#include "features/messages/domain/markdown_document.h"
#include "features/messages/domain/messages_gateway.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
QVariantMap searchQuery(const QString &q)
{
    return {{u"q"_s, q}};
}
} // namespace

MessageSearch::MessageSearch(QObject *parent)
    : MessageSearch(AppContainer::instance().messagesGateway(), parent)
{
}

MessageSearch::MessageSearch(MessagesGateway &gateway, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
{
}

void MessageSearch::setChannelId(const QString &id)
{
    if (id == m_channelId)
        return;
    m_channelId = id;
    emit channelIdChanged();
}

QVariantList MessageSearch::resultList() const
{
    QVariantList list;
    if (m_results)
        for (const Message &m : *m_results)
            list.append(QVariant::fromValue(m));
    return list;
}

QVariantList MessageSearch::rows() const
{
    QVariantList list;
    if (m_results)
        for (const Message &m : *m_results)
            list.append(QVariantMap{{u"message"_s, QVariant::fromValue(m)},
                                    {u"preview"_s, markdownPlainText(m.content)},
                                    {u"search"_s, QVariant::fromValue(const_cast<MessageSearch *>(this))}});
    return list;
}

void MessageSearch::search(const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return;
    _search(trimmed);
}

QCoro::Task<> MessageSearch::_search(QString query)
{
    // The dialog may be destroyed while the request runs, so no member is touched after the await
    // until this pointer has been checked.
    QPointer<MessageSearch> self(this);
    // A counter, since searches may overlap: with two running it goes 0, 1, 2, 1, 0 and the signal
    // fires on the first and last step only.
    if (m_running++ == 0)
        emit searchingChanged();
    const QString path = u"/channels/%1/messages/search"_s.arg(m_channelId);
    const QVariantMap params = searchQuery(query);
    std::optional<QList<Message>> found;
    try {
        const QJsonValue answer = co_await m_gateway.get(path, params);
        QList<Message> messages;
        for (const QJsonValue &value : answer.toObject().value(u"messages"_s).toArray()) {
            // Caught per message, so one bad entry costs itself and not the whole answer.
            try {
                messages.append(Message::fromJson(value.toObject()));
            } catch (const std::exception &error) {
                qDebug().noquote() << "[Search] skipped an undecodable message:" << error.what();
            }
        }
        found = std::move(messages);
    } catch (...) {
        // The results shown before stay; the dialog shows no error.
    }
    if (!self)
        co_return;
    // An answer without messages still counts as found and empties the list; a failed request
    // leaves it unset.
    if (found) {
        m_results = std::move(found);
        emit resultsChanged();
    }
    if (--m_running == 0)
        emit searchingChanged();
}

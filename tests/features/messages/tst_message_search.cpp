/*
 * Tests how MessageSearch sends queries and keeps results, against a fake gateway that records
 * requests and leaves their outcome to the test. A test sets the channel, starts a search, picks
 * the open request out of the gateway and then answers or fails it. The state between those steps,
 * such as searching() being true, can therefore be checked without waiting. found() builds the
 * answers and idsOf() reduces the results to their ids for comparison.
 */
#include "fake_messages_gateway.h"

#include "features/messages/domain/message_search.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The c1 in this path is the channel id the tests set; with another id the lookup by path would
// find no request.
const QString kSearch = u"/channels/c1/messages/search"_s;

// Gives one message per id in the order passed in. An empty list still yields the messages key,
// holding an empty array.
QJsonObject found(const QStringList &ids)
{
    QJsonArray messages;
    for (const QString &id : ids)
        messages.append(QJsonObject{{u"id"_s, id}, {u"channel_id"_s, u"c1"_s}, {u"author_id"_s, u"u2"_s},
                                    {u"content"_s, u"hit "_s + id}, {u"type"_s, u"defaultMsg"_s},
                                    {u"attachments"_s, QJsonArray()}, {u"reactions"_s, QJsonArray()},
                                    {u"pinned"_s, false}, {u"created_at"_s, u"2026-01-01T10:00:00Z"_s}});
    return {{u"messages"_s, messages}};
}

// A search without results and one with zero hits both give an empty list here, so hasResults() is
// needed to tell them apart.
QStringList idsOf(const MessageSearch &search)
{
    QStringList ids;
    for (const Message &m : search.results().value_or(QList<Message>()))
        ids << m.id;
    return ids;
}
} // namespace

class MessageSearchTest : public QObject {
    Q_OBJECT

private slots:
    void blankQuerySendsNothing()
    {
        FakeMessagesGateway gateway;
        MessageSearch search(gateway);
        search.setChannelId(u"c1"_s);
        search.search(u"   "_s);
        QVERIFY(gateway.calls.isEmpty());
        QVERIFY(!search.searching());
        QVERIFY(!search.hasResults());
    }

    void failedSearchKeepsEarlierResults()
    {
        FakeMessagesGateway gateway;
        MessageSearch search(gateway);
        search.setChannelId(u"c1"_s);
        search.search(u"  deploy "_s);
        QVERIFY(search.searching());
        const auto first = gateway.open(u"GET"_s, kSearch);
        QCOMPARE(first.size(), 1);
        // The query was typed with blanks around it and must go out trimmed.
        QCOMPARE(first.first()->query.value(u"q"_s).toString(), u"deploy"_s);
        FakeMessagesGateway::answer(first.first(), found({u"2"_s, u"1"_s}));
        QVERIFY(!search.searching());
        QCOMPARE(idsOf(search), (QStringList{u"2"_s, u"1"_s}));

        search.search(u"other"_s);
        // The first request is already answered and so no longer open, which makes first() the
        // request for "other".
        FakeMessagesGateway::fail(gateway.open(u"GET"_s, kSearch).first());
        QVERIFY(!search.searching());
        QCOMPARE(idsOf(search), (QStringList{u"2"_s, u"1"_s}));
    }

    void emptyAnswerIsNoResults()
    {
        FakeMessagesGateway gateway;
        MessageSearch search(gateway);
        search.setChannelId(u"c1"_s);
        search.search(u"zzz"_s);
        FakeMessagesGateway::answer(gateway.open(u"GET"_s, kSearch).first(), found({}));
        // Zero hits count as an outcome: hasResults() is true with an empty list, unlike after a
        // blank query.
        QVERIFY(search.hasResults());
        QVERIFY(search.resultList().isEmpty());
    }

    void resultsReadAsPlainText()
    {
        FakeMessagesGateway gateway;
        MessageSearch search(gateway);
        search.setChannelId(u"c1"_s);
        search.search(u"hq"_s);
        QJsonObject answer = found({u"1"_s});
        // toArray() and toObject() return copies, so the changed hit has to be written back into
        // the array and the array into the answer.
        QJsonArray messages = answer[u"messages"_s].toArray();
        QJsonObject hit = messages.first().toObject();
        hit[u"content"_s] = u"Welcome to **Ostrel HQ**, see `#rules`"_s;
        messages[0] = hit;
        answer[u"messages"_s] = messages;
        FakeMessagesGateway::answer(gateway.open(u"GET"_s, kSearch).first(), answer);
        QCOMPARE(search.rows().first().toMap().value(u"preview"_s).toString(), u"Welcome to Ostrel HQ, see #rules"_s);
    }

    void overlappingSearchesShowTheLastAnswer()
    {
        FakeMessagesGateway gateway;
        MessageSearch search(gateway);
        search.setChannelId(u"c1"_s);
        search.search(u"one"_s);
        search.search(u"two"_s);
        const auto calls = gateway.open(u"GET"_s, kSearch);
        QCOMPARE(calls.size(), 2);
        FakeMessagesGateway::answer(calls.at(1), found({u"b"_s}));
        QVERIFY(search.searching());
        // The answer to "one" arrives last and replaces that of "two", so the list ends as a.
        // searching() stays true until both requests have settled.
        FakeMessagesGateway::answer(calls.at(0), found({u"a"_s}));
        QVERIFY(!search.searching());
        QCOMPARE(idsOf(search), QStringList{u"a"_s});
    }
};

QTEST_MAIN(MessageSearchTest)
#include "tst_message_search.moc"

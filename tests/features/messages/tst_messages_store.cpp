/*
 * Checks MessagesNotifier, the list model holding the messages of one channel, and MessagesFamily,
 * which keeps one such store per channel. A fake gateway records REST calls and socket activity,
 * and the tests decide when and in which order answers, failures, live events and reconnects
 * arrive. A manual clock stands in for real time where something expires. Most tests load a first
 * page through Fixture and then compare the ids, flags and model signals that follow. The last
 * ones cover the way from a live event through the family to a toast in AppContainer.
 */
#include "fake_messages_gateway.h"
#include "../../core/network/manual_clock.h"

#include "../notifications/notification_rig.h"

#include "core/state/app_container.h"
#include "features/messages/domain/messages_provider.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The topic and both paths below spell out the same channel id, so a change here has to be
// repeated in them.
const QString kChannel = u"c1"_s;
const QString kTopic = u"channel:c1"_s;
const QString kHistory = u"/channels/c1/messages"_s;
const QString kAck = u"/channels/c1/ack"_s;

// By default the author is bob with id u2, not the signed-in alice, and empty content becomes
// "text of " plus the id. The creation time is the same for all, so it cannot tell two messages
// apart.
QJsonObject messageJson(const QString &id, const QString &content = {}, const QString &nonce = {},
                        const QString &type = u"defaultMsg"_s)
{
    QJsonObject json{
        {u"id"_s, id},
        {u"channel_id"_s, kChannel},
        {u"author_id"_s, u"u2"_s},
        {u"author_username"_s, u"bob"_s},
        {u"content"_s, content.isEmpty() ? u"text of "_s + id : content},
        {u"type"_s, type},
        {u"attachments"_s, QJsonArray()},
        {u"reactions"_s, QJsonArray()},
        {u"pinned"_s, false},
        {u"created_at"_s, u"2026-01-01T10:00:00Z"_s},
    };
    // An empty nonce leaves the key out altogether, as for a message that did not come from a send
    // of this client.
    if (!nonce.isEmpty())
        json.insert(u"nonce"_s, nonce);
    return json;
}

// A page as the backend sends it: newest first.
QJsonObject page(const QStringList &idsNewestFirst, bool hasMore)
{
    // The ids keep the order they are passed in, so callers must list the newest first; the store
    // is expected to turn them round.
    QJsonArray messages;
    for (const QString &id : idsNewestFirst)
        messages.append(messageJson(id));
    return {{u"messages"_s, messages}, {u"has_more"_s, hasMore}};
}

// Id u1 is what makes a message alice's own, and her username is what the typing test uses to
// recognise her own notice.
User alice()
{
    User user;
    user.id = u"u1"_s;
    user.username = u"alice"_s;
    user.displayName = u"Alice"_s;
    return user;
}

// Gives the ids in row order, so a comparison covers the order and any duplicates as well as the
// contents.
QStringList idsOf(const MessagesNotifier &store)
{
    QStringList ids;
    for (const Message &m : store.messages())
        ids << m.id;
    return ids;
}

} // namespace

class MessagesStoreTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The gateway and the clock come before the store that uses them and so outlive it. The
        // tester comes last and is destroyed first.
        FakeMessagesGateway gateway;
        ManualClock clock;
        // The store asks for the user through a callback that reads this field; resetting it
        // before build() gives a signed-out store.
        std::optional<User> me = alice();
        std::unique_ptr<MessagesNotifier> store;
        std::unique_ptr<QAbstractItemModelTester> tester;

        void build()
        {
            store = std::make_unique<MessagesNotifier>(kChannel, gateway, [this] { return me; }, clock);
            // The tester follows the model's signals and makes the test fail when they contradict
            // its rows, so each test using it also checks that the model is consistent.
            tester = std::make_unique<QAbstractItemModelTester>(store.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        }
        // Builds the store and answers its first page.
        void load(const QStringList &idsNewestFirst, bool hasMore = true)
        {
            // Building the store already sends the request for the first page, so exactly one must
            // be open here.
            build();
            const auto calls = gateway.open(u"GET"_s, kHistory);
            QCOMPARE(calls.size(), 1);
            FakeMessagesGateway::answer(calls.first(), page(idsNewestFirst, hasMore));
        }
        // Returns null when no request or more than one is open. open() leaves out calls already
        // answered or failed, while made() counts them too.
        std::shared_ptr<GatewayCall> onlyOpen(const QString &method, const QString &path)
        {
            const auto calls = gateway.open(method, path);
            return calls.size() == 1 ? calls.first() : nullptr;
        }
    };

private slots:
    void firstPageIsShownOldestFirstAndAcknowledged()
    {
        Fixture f;
        f.build();
        QCOMPARE(f.store->status(), u"loading"_s);
        // The store joins its topic before the first page is there, so live events can already
        // reach it during the load.
        QCOMPARE(f.gateway.joined, QStringList{kTopic});
        const auto first = f.onlyOpen(u"GET"_s, kHistory);
        QVERIFY(first);
        QCOMPARE(first->query.value(u"limit"_s).toInt(), 50);
        // The first page has no before parameter, since that one names the message from which to
        // go back.
        QVERIFY(!first->query.contains(u"before"_s));
        FakeMessagesGateway::answer(first, page({u"3"_s, u"2"_s, u"1"_s}, false));
        QCOMPARE(f.store->status(), u"data"_s);
        QCOMPARE(idsOf(*f.store), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(f.store->hasMore(), false);
        const auto ack = f.gateway.made(u"POST"_s, kAck);
        QCOMPARE(ack.size(), 1);
        // The newest message is acknowledged, which is the first in the page but the last in the
        // list.
        QCOMPARE(ack.first()->body[u"last_message_id"_s].toString(), u"3"_s);
    }

    void firstPageFailureIsTheErrorAndRefreshRetries()
    {
        Fixture f;
        f.build();
        FakeMessagesGateway::fail(f.onlyOpen(u"GET"_s, kHistory));
        QCOMPARE(f.store->status(), u"error"_s);
        QVERIFY(f.store->error().isError());
        f.store->refresh();
        // A refresh after an error goes back to loading, and the page that arrives must clear the
        // error as well as set the status.
        QCOMPARE(f.store->status(), u"loading"_s);
        FakeMessagesGateway::answer(f.onlyOpen(u"GET"_s, kHistory), page({u"1"_s}, false));
        QCOMPARE(f.store->status(), u"data"_s);
        QVERIFY(!f.store->error().isError());
        QCOMPARE(idsOf(*f.store), QStringList{u"1"_s});
    }

    void echoBeforePostAnswerKeepsOneCopy()
    {
        Fixture f;
        f.load({u"1"_s});
        // These spies show how the model changed: the temporary message may be inserted once, and
        // its replacement must happen in place without a reset.
        QSignalSpy inserted(f.store.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(f.store.get(), &QAbstractItemModel::modelReset);
        const QString nonce = f.store->sendMessage(u"hello"_s);
        QCOMPARE(nonce.size(), 36);
        QCOMPARE(inserted.size(), 1);
        // The temporary id is built from the nonce, so the message has a distinct id before the
        // backend has given it one.
        QCOMPARE(f.store->messages().last().id, u"optimistic_"_s + nonce);
        QVERIFY(f.store->messages().last().isSending);
        QCOMPARE(f.store->messages().last().authorUsername, u"alice"_s);

        const auto post = f.onlyOpen(u"POST"_s, kHistory);
        QVERIFY(post);
        QCOMPARE(post->body[u"nonce"_s].toString(), nonce);
        QCOMPARE(post->body[u"content"_s].toString(), u"hello"_s);
        // The key must be missing for a plain message, not present with an empty value.
        QVERIFY(!post->body.toObject().contains(u"reply_to_id"_s));

        // The echo carries the nonce of the temporary message and so takes its row: the list
        // becomes 1, 9 and not 1, optimistic, 9.
        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"9"_s, u"hello"_s, nonce));
        QCOMPARE(idsOf(*f.store), (QStringList{u"1"_s, u"9"_s}));
        // The row already holds message 9 with this nonce, so the answer finds it and adds
        // nothing.
        FakeMessagesGateway::answer(post, messageJson(u"9"_s, u"hello"_s, nonce));
        QCOMPARE(idsOf(*f.store), (QStringList{u"1"_s, u"9"_s}));
        QVERIFY(!f.store->messages().last().isSending);
        // Still the one insertion from sendMessage(); a second would mean that the message was
        // removed and added again.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
    }

    void postAnswerReplacesTheOptimisticCopy()
    {
        Fixture f;
        f.load({u"1"_s});
        const QString nonce = f.store->sendMessage(u"hi"_s);
        // Here the answer comes first and turns the temporary row into message 7, the reverse of
        // the order in the test above.
        FakeMessagesGateway::answer(f.onlyOpen(u"POST"_s, kHistory), messageJson(u"7"_s, u"hi"_s, nonce));
        QCOMPARE(idsOf(*f.store), (QStringList{u"1"_s, u"7"_s}));
        // The echo that comes after the answer still matches by nonce.
        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"7"_s, u"hi"_s, nonce));
        QCOMPARE(idsOf(*f.store), (QStringList{u"1"_s, u"7"_s}));
    }

    void messageWithoutNonceAlwaysInserts()
    {
        Fixture f;
        f.load({u"5"_s});
        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"5"_s));
        // Without a nonce a live message is not compared by id, so a second message 5 is added
        // beside the one from the page.
        QCOMPARE(idsOf(*f.store), (QStringList{u"5"_s, u"5"_s}));
    }

    void failedSendCanBeDismissedOrRetried()
    {
        Fixture f;
        f.load({u"1"_s});
        const QString nonce = f.store->sendMessage(u"lost"_s);
        FakeMessagesGateway::fail(f.onlyOpen(u"POST"_s, kHistory));
        QVERIFY(f.store->messages().last().isFailed);
        QVERIFY(!f.store->messages().last().isSending);

        // A nonce the store does not know must neither send a request nor change the rows, which
        // stay at two: the loaded message and the failed one.
        const int callsBefore = int(f.gateway.calls.size());
        f.store->retry(u"no-such-nonce"_s);
        f.store->dismiss(u"no-such-nonce"_s);
        QCOMPARE(int(f.gateway.calls.size()), callsBefore);
        QCOMPARE(f.store->rowCount(), 2);

        f.store->retry(nonce);
        QVERIFY(f.store->messages().last().isSending);
        const auto again = f.onlyOpen(u"POST"_s, kHistory);
        QVERIFY(again);
        // A retry goes out with the same nonce and content, so an echo can still be matched to the
        // row already on screen.
        QCOMPARE(again->body[u"nonce"_s].toString(), nonce);
        QCOMPARE(again->body[u"content"_s].toString(), u"lost"_s);
        FakeMessagesGateway::fail(again);
        // A second failure brings the row back to the failed state, from which it can be
        // dismissed.
        QVERIFY(f.store->messages().last().isFailed);

        f.store->dismiss(nonce);
        QCOMPARE(idsOf(*f.store), QStringList{u"1"_s});
    }

    void replyTargetGoesWithTheSendAndIsCleared()
    {
        Fixture f;
        f.load({u"1"_s});
        // The target is handed over as a QVariant holding a Message.
        f.store->setReplyTarget(QVariant::fromValue(f.store->messages().first()));
        QVERIFY(f.store->replyTarget().has_value());
        // send() takes the reply target along by itself and clears it, so the next message does
        // not become a reply too.
        f.store->send(u"re"_s);
        const auto post = f.onlyOpen(u"POST"_s, kHistory);
        QCOMPARE(post->body[u"reply_to_id"_s].toString(), u"1"_s);
        QVERIFY(!f.store->replyTarget());
        // The temporary message already carries the reply id, so it counts as a reply before the
        // backend answers.
        QCOMPARE(f.store->messages().last().replyToId, u"1"_s);
    }

    void reconnectKeepsFailedAndUnconfirmed()
    {
        Fixture f;
        f.load({u"2"_s, u"1"_s});
        // Three sends in different states: one has failed, one has reached the backend though its
        // answer is still out, and one is unknown to the backend.
        const QString failed = f.store->sendMessage(u"failed"_s);
        FakeMessagesGateway::fail(f.onlyOpen(u"POST"_s, kHistory));
        const QString stored = f.store->sendMessage(u"stored meanwhile"_s);
        const QString pending = f.store->sendMessage(u"still pending"_s);

        f.gateway.reconnect();
        const auto refetch = f.onlyOpen(u"GET"_s, kHistory);
        QVERIFY(refetch);
        QJsonObject answer = page({u"2"_s, u"1"_s}, true);
        QJsonArray messages = answer[u"messages"_s].toArray();
        // Prepended because the page runs newest first. The nonce ties message 3 to the second
        // send, whose temporary row must therefore go.
        messages.prepend(messageJson(u"3"_s, u"stored meanwhile"_s, stored));
        answer[u"messages"_s] = messages;
        FakeMessagesGateway::answer(refetch, answer);

        // The fetched messages come first and the unconfirmed ones follow in the order they were
        // sent. The stored one appears only as 3, so the five rows are 1, 2, 3, failed and
        // pending.
        QCOMPARE(idsOf(*f.store), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"optimistic_"_s + failed,
                                               u"optimistic_"_s + pending}));
        QVERIFY(f.store->messages().at(3).isFailed);
        QVERIFY(f.store->messages().at(4).isSending);
        QVERIFY(f.store->hasMore());
    }

    void reconnectFailureKeepsTheList()
    {
        Fixture f;
        f.load({u"1"_s});
        f.gateway.reconnect();
        FakeMessagesGateway::fail(f.onlyOpen(u"GET"_s, kHistory));
        QCOMPARE(idsOf(*f.store), QStringList{u"1"_s});
        // With messages already shown, a failed refetch must not replace them with the error
        // state.
        QCOMPARE(f.store->status(), u"data"_s);
    }

    void overlappingOlderPageAddsOnlyUnseen()
    {
        Fixture f;
        f.load({u"5"_s, u"4"_s, u"3"_s});
        QSignalSpy inserted(f.store.get(), &QAbstractItemModel::rowsInserted);
        f.store->loadMore();
        QVERIFY(f.store->loadingMore());
        f.store->loadMore(); // ignored while one is in flight
        const auto older = f.gateway.open(u"GET"_s, kHistory);
        QCOMPARE(older.size(), 1);
        // The oldest message held is 3, and its id marks where the older page has to end.
        QCOMPARE(older.first()->query.value(u"before"_s).toString(), u"3"_s);
        // This page overlaps the list in 4 and 3, so only 2 and 1 are new.
        FakeMessagesGateway::answer(older.first(), page({u"4"_s, u"3"_s, u"2"_s, u"1"_s}, false));
        QCOMPARE(idsOf(*f.store), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
        // The two new messages arrive as one insertion. Arguments 1 and 2 of rowsInserted are the
        // first and last row, here 0 and 1.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 1);
        QVERIFY(!f.store->loadingMore());
        QVERIFY(!f.store->hasMore());

        f.store->loadMore(); // nothing more to fetch
        QCOMPARE(f.gateway.open(u"GET"_s, kHistory).size(), 0);
    }

    void loadMoreOnEmptyListSendsNothing()
    {
        Fixture f;
        f.load({}, true);
        f.store->loadMore();
        // Although has_more is true, an empty list has no oldest message to go back from. The
        // single request is the one for the first page.
        QCOMPARE(f.gateway.made(u"GET"_s, kHistory).size(), 1);
        QVERIFY(!f.store->loadingMore());
    }

    void olderPageFailureReportsAndAllowsAnotherTry()
    {
        Fixture f;
        f.load({u"3"_s});
        QSignalSpy failed(f.store.get(), &MessagesNotifier::actionFailed);
        f.store->loadMore();
        FakeMessagesGateway::fail(f.onlyOpen(u"GET"_s, kHistory));
        QCOMPARE(failed.size(), 1);
        // The first argument of actionFailed names the action, so listeners can choose the wording
        // for it.
        QCOMPARE(failed.first().first().toString(), u"loadMore"_s);
        QVERIFY(!f.store->loadingMore());
        // hasMore() stays true after a failure; otherwise the second loadMore() would be ignored
        // as if the history had ended.
        QVERIFY(f.store->hasMore());
        f.store->loadMore();
        QVERIFY(f.onlyOpen(u"GET"_s, kHistory));
    }

    void typingShowsForThreeSecondsAfterTheLastEvent()
    {
        Fixture f;
        f.load({u"1"_s});
        using namespace std::chrono_literals;
        const QJsonObject bob{{u"username"_s, u"bob"_s}};
        // The notice names alice herself, and her own typing is not shown to her.
        f.gateway.emitEvent(kTopic, u"typing"_s, QJsonObject{{u"username"_s, u"alice"_s}});
        QVERIFY(f.store->typingUsers().isEmpty());
        f.gateway.emitEvent(kTopic, u"typing"_s, bob);
        QCOMPARE(f.store->typingUsers(), QStringList{u"bob"_s});
        // Each round moves on by 2 seconds and sends another notice. After 6 seconds bob is still
        // shown, which works only if a notice starts his 3 seconds afresh.
        for (int i = 0; i < 3; ++i) {
            f.clock.advance(2000ms);
            QCOMPARE(f.store->typingUsers(), QStringList{u"bob"_s});
            f.gateway.emitEvent(kTopic, u"typing"_s, bob);
        }
        // A message from bob does not end his typing.
        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"2"_s));
        // The last notice came at the end of the loop, so 2999 ms later bob is still there and 1
        // ms more removes him.
        f.clock.advance(2999ms);
        QCOMPARE(f.store->typingUsers(), QStringList{u"bob"_s});
        f.clock.advance(1ms);
        QVERIFY(f.store->typingUsers().isEmpty());
    }

    // The composer limits how often it notifies; the store passes every notice on. (Throttling in
    // both swallowed the notice due at once after the field had been emptied.)
    void everyTypingNoticeIsPushed()
    {
        Fixture f;
        f.load({u"1"_s});
        using namespace std::chrono_literals;
        f.store->sendTyping();
        // Only 100 ms lie between the two calls, and both must still reach the gateway.
        f.clock.advance(100ms);
        f.store->sendTyping();
        QCOMPARE(f.gateway.pushes.size(), 2);
        QCOMPARE(f.gateway.pushes.first(), std::make_pair(kTopic, u"typing"_s));
    }

    // A reconnect while the first page is on its way asks for the page again. Whatever order the two
    // answers come in, the newest page that arrives is shown, and when both fail the error is shown
    // with its retry instead of a skeleton forever.
    void reconnectDuringTheFirstLoad_data()
    {
        // The first two columns say which request succeeds and the third which one settles first.
        // The remaining two give the status and ids expected at the end.
        QTest::addColumn<bool>("firstSucceeds");
        QTest::addColumn<bool>("refetchSucceeds");
        QTest::addColumn<bool>("refetchAnswersFirst");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("ids");

        const QStringList first{u"1"_s, u"2"_s};
        const QStringList refetched{u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("first page, then the refetch") << true << true << false << u"data"_s << refetched;
        QTest::newRow("first page, refetch fails") << true << false << false << u"data"_s << first;
        // The late first page lacks message 3, so showing it would throw away what the refetch has
        // already brought.
        QTest::newRow("refetch first, then a late first page") << true << true << true << u"data"_s << refetched;
        QTest::newRow("first page fails, refetch answers") << false << true << false << u"data"_s << refetched;
        QTest::newRow("both fail") << false << false << false << u"error"_s << QStringList();
        QTest::newRow("both fail, refetch first") << false << false << true << u"error"_s << QStringList();
    }
    void reconnectDuringTheFirstLoad()
    {
        QFETCH(bool, firstSucceeds);
        QFETCH(bool, refetchSucceeds);
        QFETCH(bool, refetchAnswersFirst);
        QFETCH(QString, status);
        QFETCH(QStringList, ids);
        Fixture f;
        f.build();
        // The first request is left open here, so the reconnect adds a second: calls.at(0) is the
        // first load and calls.at(1) the refetch.
        f.gateway.reconnect();
        const auto calls = f.gateway.open(u"GET"_s, kHistory);
        QCOMPARE(calls.size(), 2);
        const auto settleFirst = [&] {
            if (firstSucceeds)
                FakeMessagesGateway::answer(calls.at(0), page({u"2"_s, u"1"_s}, false));
            else
                FakeMessagesGateway::fail(calls.at(0));
        };
        const auto settleRefetch = [&] {
            if (refetchSucceeds)
                FakeMessagesGateway::answer(calls.at(1), page({u"3"_s, u"2"_s, u"1"_s}, false));
            else
                FakeMessagesGateway::fail(calls.at(1));
        };
        if (refetchAnswersFirst) {
            settleRefetch();
            settleFirst();
        } else {
            settleFirst();
            // Between the two answers a successful first page must show at once, without waiting
            // for the refetch.
            if (firstSucceeds)
                QCOMPARE(idsOf(*f.store), (QStringList{u"1"_s, u"2"_s}));
            else
                QCOMPARE(f.store->status(), u"loading"_s); // the refetch may still bring the page
            settleRefetch();
        }
        QCOMPARE(f.store->status(), status);
        QCOMPARE(idsOf(*f.store), ids);
        if (status == u"error"_s) {
            QVERIFY(f.store->error().isError());
            // The retry must send exactly one new request, since onlyOpen() finds it only when the
            // two earlier ones are settled.
            f.store->refresh();
            FakeMessagesGateway::answer(f.onlyOpen(u"GET"_s, kHistory), page({u"1"_s}, false));
            QCOMPARE(f.store->status(), u"data"_s);
        }
    }

    void upInTheComposerEditsTheNewestOwnMessage()
    {
        Fixture f;
        f.load({});
        // An empty list has nothing to edit, and the false result tells the caller so.
        QVERIFY(!f.store->editLastOwnMessage());
        // From oldest to newest the list will be alice's 1, bob's 2 and alice's unsent message.
        // The search from the end must pass over the last two, one for not being confirmed and one
        // for its author, and stop at 1.
        QJsonObject mine = messageJson(u"1"_s, u"mine"_s);
        mine[u"author_id"_s] = u"u1"_s;
        f.gateway.emitEvent(kTopic, u"new_message"_s, mine);
        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"2"_s, u"theirs"_s));
        f.store->sendMessage(u"still sending"_s);
        QVERIFY(f.store->editLastOwnMessage());
        QCOMPARE(f.store->editTarget()->id, u"1"_s);
    }
    void liveEditsDeletesAndReactions_data()
    {
        // The last two columns describe message 2 after the event. A reaction count of -1 means
        // that it is gone and its content and reactions are not checked.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("contentOf2");
        QTest::addColumn<int>("reactionsOf2");

        QTest::newRow("updated") << u"message_updated"_s << messageJson(u"2"_s, u"edited"_s)
                                 << QStringList{u"1"_s, u"2"_s} << u"edited"_s << 0;
        QTest::newRow("deleted") << u"message_deleted"_s << QJsonObject{{u"id"_s, u"2"_s}}
                                 << QStringList{u"1"_s} << QString() << -1;
        // Deleting a message the store does not hold must leave the list as it was.
        QTest::newRow("deleted, not held") << u"message_deleted"_s << QJsonObject{{u"id"_s, u"77"_s}}
                                           << QStringList{u"1"_s, u"2"_s} << u"text of 2"_s << 0;
        const QJsonArray reactions{QJsonObject{{u"emoji"_s, u"👍"_s}, {u"count"_s, 2}, {u"reacted"_s, false},
                                               {u"user_ids"_s, QJsonArray{u"u2"_s, u"u3"_s}}}};
        QTest::newRow("reaction, text id") << u"reaction_updated"_s
                                           << QJsonObject{{u"message_id"_s, u"2"_s}, {u"reactions"_s, reactions}}
                                           << QStringList{u"1"_s, u"2"_s} << u"text of 2"_s << 1;
        // The id comes as the number 2 here and must still match the message whose id is the text
        // "2".
        QTest::newRow("reaction, integer id") << u"reaction_updated"_s
                                              << QJsonObject{{u"message_id"_s, 2}, {u"reactions"_s, reactions}}
                                              << QStringList{u"1"_s, u"2"_s} << u"text of 2"_s << 1;
        // An event the store does not handle must change nothing, even when its payload names a
        // message that is held.
        QTest::newRow("unknown event") << u"pinned"_s << QJsonObject{{u"id"_s, u"2"_s}}
                                       << QStringList{u"1"_s, u"2"_s} << u"text of 2"_s << 0;
    }

    void liveEditsDeletesAndReactions()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QStringList, ids);
        QFETCH(QString, contentOf2);
        QFETCH(int, reactionsOf2);
        Fixture f;
        f.load({u"2"_s, u"1"_s});
        f.gateway.emitEvent(kTopic, event, payload);
        QCOMPARE(idsOf(*f.store), ids);
        if (reactionsOf2 >= 0) {
            // Row 1 is message 2, because the page was sent as 2, 1 and is shown oldest first.
            QCOMPARE(f.store->messages().at(1).content, contentOf2);
            QCOMPARE(int(f.store->messages().at(1).reactions.size()), reactionsOf2);
        }
    }

    // A new name or picture reaches the messages already on screen: only the rows of that person
    // (their own, or quoting them) change, each with its own dataChanged, and nothing is fetched.
    void profileChangeRestylesThatPersonsRows_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        // The rows expected to change, in the order in which their signals arrive.
        QTest::addColumn<QList<int>>("changedRows");

        // Both payloads share the new name and picture, but a member carries the person's id as
        // user_id and a user carries it as id.
        const QJsonObject bob{{u"display_name"_s, u"Bob B"_s}, {u"avatar_url"_s, u"http://cdn.test/bob.png"_s}};
        QJsonObject member = bob;
        member.insert(u"user_id"_s, u"u2"_s);
        member.insert(u"username"_s, u"bob"_s);
        QJsonObject user = bob;
        user.insert(u"id"_s, u"u2"_s);
        user.insert(u"username"_s, u"bob"_s);
        QTest::newRow("member update from a server")
            << u"member_updated"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"member"_s, member}} << QList<int>{0, 1, 2};
        QTest::newRow("user update from a friend")
            << u"user_updated"_s << QJsonObject{{u"user"_s, user}} << QList<int>{0, 1, 2};
        QJsonObject someoneElse = user;
        someoneElse.insert(u"id"_s, u"u9"_s);
        QTest::newRow("someone without messages here")
            << u"user_updated"_s << QJsonObject{{u"user"_s, someoneElse}} << QList<int>{};
        // Without a display name the event must not touch the rows, so a missing field does not
        // wipe the name on screen.
        QJsonObject nameless = member;
        nameless.remove(u"display_name"_s);
        QTest::newRow("no display name")
            << u"member_updated"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"member"_s, nameless}} << QList<int>{};
        // The payload is the same as for the member update; only the event name keeps it from
        // being applied.
        QTest::newRow("another event")
            << u"member_joined"_s << QJsonObject{{u"server_id"_s, u"s1"_s}, {u"member"_s, member}} << QList<int>{};
    }
    void profileChangeRestylesThatPersonsRows()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QList<int>, changedRows);
        FakeMessagesGateway gateway;
        ManualClock clock;
        // The profile goes in through the family, which passes it to its stores, so this test
        // builds a family instead of the usual Fixture.
        MessagesFamily family(gateway, [] { return std::optional<User>(alice()); }, clock);
        MessagesNotifier *store = family.get(kChannel);
        QAbstractItemModelTester tester(store, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Oldest first once shown: bob, cid quoting bob, bob signing as a webhook, cid.
        auto by = [](const QString &id, const QString &author) {
            QJsonObject json = messageJson(id);
            json.insert(u"author_id"_s, author);
            json.insert(u"author_display_name"_s, author == u"u2"_s ? u"Bob"_s : u"Cid"_s);
            return json;
        };
        // Written by cid but quoting bob: the row has to change through its quote while its own
        // author stays the same.
        QJsonObject quoting = by(u"2"_s, u"u3"_s);
        quoting.insert(u"reply_to"_s, by(u"1"_s, u"u2"_s));
        // Bob is the author by id, but the message is signed with a webhook name. That name must
        // survive, while the picture still changes.
        QJsonObject hook = by(u"3"_s, u"u2"_s);
        hook.insert(u"author_display_name"_s, u"Deploy bot"_s);
        hook.insert(u"metadata"_s, QJsonObject{{u"webhook_username"_s, u"Deploy bot"_s}});
        // Sent newest first as 4, 3, 2, 1, so the rows 0 to 3 match the order in the comment
        // above.
        FakeMessagesGateway::answer(gateway.open(u"GET"_s, kHistory).first(),
                                    QJsonObject{{u"messages"_s, QJsonArray{by(u"4"_s, u"u3"_s), hook, quoting, by(u"1"_s, u"u2"_s)}},
                                                {u"has_more"_s, false}});
        QCOMPARE(idsOf(*store), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        // A copy is needed here, as a reference would show the changed messages and the comparison
        // below would prove nothing.
        const QList<Message> before = store->messages();
        QSignalSpy changed(store, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(store, &QAbstractItemModel::modelReset);

        // Events that carry no usable profile give an empty result, and then nothing is applied.
        const std::optional<AuthorProfile> profile = authorProfileFromEvent(event, payload);
        if (profile)
            family.applyAuthorProfile(*profile);

        QList<int> rows;
        for (const QList<QVariant> &signal : changed) {
            // The first and last row must be equal, so a signal covering several rows at once
            // would fail here even if all of them had changed.
            QCOMPARE(signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row());
            rows << signal.at(0).toModelIndex().row();
        }
        QCOMPARE(rows, changedRows);
        QCOMPARE(reset.size(), 0);
        const QList<Message> &after = store->messages();
        // Rows outside the expected set must be equal in full, which also catches a change made
        // without a signal.
        for (int row = 0; row < after.size(); ++row)
            if (!changedRows.contains(row))
                QCOMPARE(after.at(row), before.at(row));
        if (changedRows.isEmpty())
            return;
        QCOMPARE(after.at(0).authorDisplayName, u"Bob B"_s);
        QCOMPARE(after.at(0).authorAvatarUrl, u"http://cdn.test/bob.png"_s);
        QCOMPARE(after.at(1).authorDisplayName, u"Cid"_s);
        QCOMPARE(after.at(1).replyTo->authorDisplayName, u"Bob B"_s);
        // The webhook name stays and only the picture follows bob's profile.
        QCOMPARE(after.at(2).authorDisplayName, u"Deploy bot"_s);
        QCOMPARE(after.at(2).authorAvatarUrl, u"http://cdn.test/bob.png"_s);
        // The one request is the first load; the new name and picture come from the event alone.
        QCOMPARE(gateway.made(u"GET"_s, kHistory).size(), 1);
    }

    void newMessagesAreAcknowledgedOnlyWhileActive()
    {
        Fixture f;
        f.load({u"1"_s});
        // Loading the first page has already sent an acknowledgement, so the later counts are
        // measured from here.
        const int initialAcks = int(f.gateway.made(u"POST"_s, kAck).size());
        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"2"_s));
        QCOMPARE(int(f.gateway.made(u"POST"_s, kAck).size()), initialAcks);

        // Becoming active catches up at once: message 2 arrived while the channel was away and is
        // acknowledged now.
        f.store->markActive(true);
        auto acks = f.gateway.made(u"POST"_s, kAck);
        QCOMPARE(int(acks.size()), initialAcks + 1);
        QCOMPARE(acks.last()->body[u"last_message_id"_s].toString(), u"2"_s);

        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"3"_s));
        // While active, the acknowledgement is sent from the event loop and not inside the event,
        // so the check has to wait for it.
        QTRY_COMPARE(int(f.gateway.made(u"POST"_s, kAck).size()), initialAcks + 2);
        acks = f.gateway.made(u"POST"_s, kAck);
        QCOMPARE(acks.last()->body[u"last_message_id"_s].toString(), u"3"_s);

        // A burst that arrives in one go is acknowledged once, by its newest message.
        for (const QString &id : {u"4"_s, u"5"_s, u"6"_s})
            f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(id));
        QTRY_COMPARE(int(f.gateway.made(u"POST"_s, kAck).size()), initialAcks + 3);
        // Gives a surplus acknowledgement the chance to go out, so that the exact count below
        // would notice it. Message 6 alone stands for the burst of 4, 5 and 6.
        QCoreApplication::processEvents();
        acks = f.gateway.made(u"POST"_s, kAck);
        QCOMPARE(int(acks.size()), initialAcks + 3);
        QCOMPARE(acks.last()->body[u"last_message_id"_s].toString(), u"6"_s);

        f.store->markActive(false);
        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"7"_s));
        // Without running the event loop, the unchanged count would prove nothing, as an
        // acknowledgement could still be queued.
        QCoreApplication::processEvents();
        QCOMPARE(int(f.gateway.made(u"POST"_s, kAck).size()), initialAcks + 3);
    }

    // A channel away from the screen keeps only its newest page, however busy it is; the one on
    // screen keeps everything it was given, and trims when it is left.
    void storeAwayFromTheScreenHoldsTheNewestPage()
    {
        Fixture f;
        QStringList first;
        // Counts down because a page lists the newest first; the fifty messages fill exactly one
        // page.
        for (int i = 50; i >= 1; --i)
            first << QString::number(i);
        f.load(first, false);
        QCOMPARE(f.store->hasMore(), false);

        // Ten more make 60, and the store away from the screen drops the ten oldest: 1 to 10 go
        // and 11 to 60 stay.
        for (int i = 51; i <= 60; ++i)
            f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(QString::number(i)));
        QStringList ids = idsOf(*f.store);
        QCOMPARE(ids.size(), 50);
        QCOMPARE(ids.first(), u"11"_s);
        QCOMPARE(ids.last(), u"60"_s);
        // The backend had said there was nothing older, but the trimmed messages can now be
        // fetched again, so this has to turn true.
        QVERIFY(f.store->hasMore());

        f.store->markActive(true);
        for (int i = 61; i <= 70; ++i)
            f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(QString::number(i)));
        // On screen nothing is trimmed: 50 held plus 10 new give 60.
        QCOMPARE(idsOf(*f.store).size(), 60);

        // Leaving trims back to fifty, so of 11 to 70 the store keeps 21 to 70.
        f.store->markActive(false);
        ids = idsOf(*f.store);
        QCOMPARE(ids.size(), 50);
        QCOMPARE(ids.first(), u"21"_s);
        QCOMPARE(ids.last(), u"70"_s);
        // What was let go comes back with the next older page.
        QVERIFY(f.store->hasMore());
    }

    void systemMessageRaisesANotice()
    {
        Fixture f;
        f.load({});
        QSignalSpy notice(f.store.get(), &MessagesNotifier::systemNotice);
        // The type "system" is what raises the notice, and its first argument is the text of the
        // message.
        f.gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"1"_s, u"Server restarted"_s, {}, u"system"_s));
        QCOMPARE(notice.size(), 1);
        QCOMPARE(notice.first().first().toString(), u"Server restarted"_s);
    }

    void editDeleteAndReactCallTheBackendAndReportFailures()
    {
        Fixture f;
        f.load({u"1"_s});
        QSignalSpy failed(f.store.get(), &MessagesNotifier::actionFailed);
        // These calls return nothing to wait for; a failure shows up only through actionFailed.
        f.store->edit(u"1"_s, u"new text"_s);
        f.store->remove(u"1"_s);
        f.store->toggleReaction(u"1"_s, u"🎉"_s);
        const auto patch = f.onlyOpen(u"PATCH"_s, u"/messages/1"_s);
        QVERIFY(patch);
        QCOMPARE(patch->body[u"content"_s].toString(), u"new text"_s);
        const auto reaction = f.onlyOpen(u"POST"_s, u"/messages/1/reactions"_s);
        QCOMPARE(reaction->body[u"emoji"_s].toString(), u"🎉"_s);
        FakeMessagesGateway::answer(patch, QJsonObject());
        FakeMessagesGateway::fail(f.onlyOpen(u"DELETE"_s, u"/messages/1"_s));
        FakeMessagesGateway::fail(reaction);
        // Three requests have settled but only two failed, so the successful edit must not emit
        // the signal. The order follows the order in which the requests were failed.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.at(0).first().toString(), u"remove"_s);
        QCOMPARE(failed.at(1).first().toString(), u"toggleReaction"_s);
        // Nothing changes locally until the echo arrives.
        QCOMPARE(f.store->messages().first().content, u"text of 1"_s);
        // A reaction chosen in the picker is told apart: its failure has its own words.
        f.store->addReaction(u"1"_s, u"🦊"_s);
        const auto added = f.onlyOpen(u"POST"_s, u"/messages/1/reactions"_s);
        QCOMPARE(added->body[u"emoji"_s].toString(), u"🦊"_s);
        FakeMessagesGateway::fail(added);
        QCOMPARE(failed.size(), 3);
        QCOMPARE(failed.at(2).first().toString(), u"addReaction"_s);
    }

    void teardownLeavesTheTopicAndDropsLateAnswers()
    {
        Fixture f;
        f.load({u"1"_s});
        f.store->sendMessage(u"x"_s);
        // The test keeps the request alive beyond the store, so that it can be answered after the
        // store is gone.
        const auto post = f.onlyOpen(u"POST"_s, kHistory);
        f.store.reset();
        QCOMPARE(f.gateway.left, QStringList{kTopic});
        // A handler left behind would be called by the next event on the topic after its store was
        // destroyed.
        QVERIFY(f.gateway.handlers.value(kTopic).isEmpty());
        FakeMessagesGateway::answer(post, messageJson(u"2"_s)); // must not touch the gone store
    }

    void signedOutStoreIsEmptyAndQuiet()
    {
        Fixture f;
        f.me.reset();
        f.build();
        // Signed out, the store settles at once with an empty list instead of waiting for a page
        // it never asks for.
        QCOMPARE(f.store->status(), u"data"_s);
        QCOMPARE(f.store->rowCount(), 0);
        QVERIFY(f.gateway.calls.isEmpty());
        QVERIFY(f.gateway.joined.isEmpty());
    }

    void familyKeepsOneStorePerChannel()
    {
        FakeMessagesGateway gateway;
        ManualClock clock;
        MessagesFamily family(gateway, [] { return std::optional<User>(alice()); }, clock);
        MessagesNotifier *a = family.acquire(u"a"_s);
        QCOMPARE(family.acquire(u"a"_s), a);
        QCOMPARE(family.get(u"a"_s), a);
        // Two acquire() calls make two holders; get() returns the same store without counting as
        // one.
        QCOMPARE(family.holders(u"a"_s), 2);
        MessagesNotifier *b = family.acquire(u"b"_s);
        b->markActive(true);
        // Only one store of the family is active at a time, so activating a ends the active state
        // of b without a call to it.
        a->markActive(true);
        QVERIFY(!b->isActive());
    }

    // Leaving a channel keeps its store: what was still sending or had failed, the reply and edit
    // targets and the draft are there on return, shown at once without loading again. Only a change
    // of the signed-in user drops the stores.
    void familyKeepsStoresUntilTheUserChanges()
    {
        FakeMessagesGateway gateway;
        ManualClock clock;
        MessagesFamily family(gateway, [] { return std::optional<User>(alice()); }, clock);
        MessagesNotifier *a = family.acquire(u"a"_s);
        FakeMessagesGateway::answer(gateway.open(u"GET"_s, u"/channels/a/messages"_s).first(),
                                    QJsonObject{{u"messages"_s, QJsonArray{messageJson(u"1"_s)}}, {u"has_more"_s, false}});
        // The store now holds three messages: 1 from the page, one whose send failed and one still
        // being sent.
        a->sendMessage(u"refused"_s);
        FakeMessagesGateway::fail(gateway.open(u"POST"_s, u"/channels/a/messages"_s).first());
        a->sendMessage(u"on its way"_s);
        a->setReplyTarget(QVariant::fromValue(a->messages().first()));
        a->setEditTarget(QVariant::fromValue(a->messages().first()));
        a->setDraft(u"half a thought"_s);

        // This gives up the only holder, the moment at which the store could be dropped.
        family.release(u"a"_s);
        // Several turns of the event loop, so that a deferred deletion would have happened before
        // the store is looked up.
        for (int i = 0; i < 3; ++i)
            QTest::qWait(5);
        QCOMPARE(family.find(u"a"_s), a);
        // Releasing must not leave the topic either, so live events keep reaching the store.
        QVERIFY(gateway.left.isEmpty());
        QCOMPARE(family.acquire(u"a"_s), a);
        QCOMPARE(a->status(), u"data"_s);
        QCOMPARE(a->messages().size(), 3);
        QVERIFY(a->messages().at(1).isFailed);
        QVERIFY(a->messages().at(2).isSending);
        QCOMPARE(a->replyTarget()->id, u"1"_s);
        QCOMPARE(a->editTarget()->id, u"1"_s);
        QCOMPARE(a->draft(), u"half a thought"_s);
        // The page was fetched once, before the release; coming back sends no second request.
        QCOMPARE(gateway.made(u"GET"_s, u"/channels/a/messages"_s).size(), 1);

        QSignalSpy cleared(&family, &MessagesFamily::cleared);
        // Clearing drops the store regardless of its holder, leaves its topic and announces it
        // once, so holders must let go of their pointers then.
        family.clear();
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(family.find(u"a"_s), nullptr);
        QVERIFY(gateway.left.contains(u"channel:a"_s));
    }

    // In the running client a system message shows its toast, in words rather than Markdown marks.
    void systemMessageShowsAToastInTheClient()
    {
        MemoryStore prefs;
        AppContainer container(prefs);
        container.prefs().load();
        QList<NativeNotification> posted;
        QStringList played;
        container.provideNotificationCenter(std::make_unique<FakeNotificationCenter>(&posted));
        container.provideSoundPlayerFactory([&played] { return std::make_unique<RecordingPlayer>(&played, u"player"_s); });
        auto owned = std::make_unique<FakeMessagesGateway>();
        // The reference is taken before the pointer is moved away. Moving a unique_ptr hands over
        // ownership but not a new address, so it stays valid while the container keeps the
        // gateway.
        FakeMessagesGateway &gateway = *owned;
        container.provideMessagesGateway(std::move(owned));
        container.setSignedInUser(alice());
        // Asking for the channel creates its store, which sends the first request and begins to
        // listen for events.
        container.messages(kChannel);
        FakeMessagesGateway::answer(gateway.open(u"GET"_s, kHistory).first(), page({}, false));
        gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"9"_s, u"Welcome to **Ostrel HQ**"_s, {}, u"system"_s));
        const QList<AppNotification> &toasts = container.toastQueue()->value();
        QCOMPARE(toasts.size(), 1);
        // The asterisks from the message are gone in the toast.
        QCOMPARE(toasts.first().body, u"Welcome to Ostrel HQ"_s);
    }

    void familyPassesSystemNoticesOn()
    {
        FakeMessagesGateway gateway;
        ManualClock clock;
        MessagesFamily family(gateway, [] { return std::optional<User>(alice()); }, clock);
        QSignalSpy notice(&family, &MessagesFamily::systemNotice);
        family.get(u"c1"_s);
        gateway.emitEvent(kTopic, u"new_message"_s, messageJson(u"9"_s, u"Welcome to **Ostrel HQ**"_s, {}, u"system"_s));
        QCOMPARE(notice.size(), 1);
        // The family adds the channel id in front of the text, so one connection can serve all its
        // stores.
        QCOMPARE(notice.first().at(0).toString(), u"c1"_s);
        // The text is passed on with its Markdown intact; turning it into plain words is left to
        // the side that shows the toast.
        QCOMPARE(notice.first().at(1).toString(), u"Welcome to **Ostrel HQ**"_s);
    }
};

QTEST_MAIN(MessagesStoreTest)
#include "tst_messages_store.moc"

/*
 * Exercises the debounced user search and its row actions with answers that come late, fail or
 * arrive out of order. FakeBackend::make() gives UserSearch three coroutines; each one records a
 * Call in a list and then suspends on that call's Gate. A test waits for the Call to appear,
 * checks its argument, and settles it, which stores the outcome and then opens the gate. The tests
 * poll for the effects instead of expecting them at once, and wait a fixed time where nothing is
 * supposed to happen.
 */
#include "core/network/request_error.h"
#include "features/friends/domain/user_search.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A backend whose calls wait until the test settles them, in any order.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// One recorded backend call, owned jointly by the FakeBackend list and the coroutine waiting on
// it. Searches read the answer and DM calls read the conversation id; friend requests use neither.
struct Call {
    QString argument;
    // A gate per call lets a test settle a later call before an earlier one.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    bool fails = false;
    // Read by the FakeBackend destructor, which skips calls that have already had their outcome.
    bool settled = false;
    QList<SearchResult> answer;
    QString conversationId;
};

// The id doubles as the user name, so the tests can use one string for both.
SearchResult person(const QString &id, const QString &status = u"none"_s)
{
    SearchResult r;
    r.id = id;
    r.username = id;
    r.friendshipStatus = status;
    return r;
}

QStringList idsOf(const QList<SearchResult> &results)
{
    QStringList ids;
    for (const SearchResult &r : results)
        ids << r.id;
    return ids;
}

struct FakeBackend {
    // Kept in order of arrival, so searches[1] is the second query that was sent.
    QList<std::shared_ptr<Call>> searches, requests, opens;

    FakeBackend() = default;
    // Not copyable because the lambdas from make() capture this: a copy's calls would still be
    // recorded in the original.
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;
    // Calls nobody settled fail with the backend, so their waiters end instead of waiting for ever.
    ~FakeBackend()
    {
        for (const auto *list : {&searches, &requests, &opens})
            for (const std::shared_ptr<Call> &call : *list)
                if (!call->settled)
                    settle(call, {}, true);
    }

    // Takes the shared pointer by value so that the coroutine frame keeps the Call and its Gate
    // alive while suspended, even after the list that recorded it is gone.
    static QCoro::Task<> wait(std::shared_ptr<Call> call)
    {
        co_await qCoro(call->gate.get(), &Gate::opened);
        // Looked at after the gate opens, so the outcome can be chosen while the call is already
        // running.
        if (call->fails)
            throw std::runtime_error("refused");
    }
    // The returned functions capture this, so the FakeBackend has to outlive their use. After the
    // wait each coroutine touches nothing but its own call, so one that resumes late does not go
    // back to the lists.
    UserSearchBackend make()
    {
        UserSearchBackend backend;
        backend.search = [this](QString query) -> QCoro::Task<QList<SearchResult>> {
            auto call = std::make_shared<Call>();
            call->argument = query;
            // Recorded before waiting. A QCoro task runs at once up to its first suspension, so by
            // the time a test sees the call its waiter is already listening, and the one-time
            // signal cannot be missed.
            searches << call;
            co_await wait(call);
            co_return QList<SearchResult>(call->answer);
        };
        backend.sendRequest = [this](QString username) -> QCoro::Task<> {
            auto call = std::make_shared<Call>();
            call->argument = username;
            requests << call;
            co_await wait(call);
        };
        backend.openDm = [this](QString userId) -> QCoro::Task<QString> {
            auto call = std::make_shared<Call>();
            call->argument = userId;
            opens << call;
            co_await wait(call);
            co_return QString(call->conversationId);
        };
        return backend;
    }
    static void settle(const std::shared_ptr<Call> &call, QList<SearchResult> answer = {}, bool fails = false)
    {
        // The outcome has to be complete before the gate opens, because the waiter may resume
        // straight from the signal and read it there.
        call->answer = std::move(answer);
        call->fails = fails;
        call->settled = true;
        call->gate->open();
    }
};

// A search field with results for "bo" already shown.
struct Searched {
    // Declared before the search and therefore destroyed after it, so the functions held by the
    // search point at a live object for its whole life.
    FakeBackend fake;
    UserSearch search;
    Searched()
    {
        search.setBackend(fake.make());
        search.setText(u"bo"_s);
        // Gives up quietly if the first search never arrives, since searches[0] would then be out
        // of range; the checks in the test using this report the problem.
        if (!QTest::qWaitFor([&] { return fake.searches.size() == 1; }))
            return;
        // bob has no friendship and bonnie is already a friend. This answer is searches[0], so
        // searches made by the tests start at index 1.
        FakeBackend::settle(fake.searches[0], {person(u"bob"_s), person(u"bonnie"_s, u"friends"_s)});
        (void)QTest::qWaitFor([&] { return search.resultList().size() == 2; });
    }
};

} // namespace

class TestUserSearch : public QObject {
    Q_OBJECT

private slots:
    // Typing waits for a pause; only the last text is searched, trimmed.
    void searchesAfterAPauseWithTheLastText()
    {
        FakeBackend fake;
        UserSearch search;
        search.setBackend(fake.make());
        QSignalSpy searching(&search, &UserSearch::searchingChanged);
        search.setText(u"b"_s);
        // The two half pauses add up to a full one counted from the first text. If the second text
        // did not restart the timer, a search would already have gone out by the check below.
        QTest::qWait(UserSearch::kDebounceMs / 2);
        search.setText(u" bo "_s);
        QTest::qWait(UserSearch::kDebounceMs / 2);
        QCOMPARE(fake.searches.size(), 0);
        QTRY_COMPARE(fake.searches.size(), 1);
        QCOMPARE(fake.searches[0]->argument, u"bo"_s);
        QVERIFY(search.searching());
        FakeBackend::settle(fake.searches[0], {person(u"bob"_s)});
        QTRY_VERIFY(!search.searching());
        QCOMPARE(idsOf(search.resultList()), QStringList{u"bob"_s});
        // The empty text follows the typed text, not the number of rows: it reads this way even
        // though bob is listed.
        QCOMPARE(search.emptyText(), u"No users found"_s);
    }

    // Back to blank text: the rows and the error go at once, and nothing is asked.
    void blankTextClearsWithoutARequest()
    {
        Searched s;
        QCOMPARE(s.search.resultList().size(), 2);
        // A failed search first puts an error beside the two old rows, so that clearing has both
        // to remove.
        s.search.setText(u"zz"_s);
        QTRY_COMPARE(s.fake.searches.size(), 2);
        FakeBackend::settle(s.fake.searches[1], {}, true);
        QTRY_COMPARE(s.search.errorText(), u"Search failed"_s);
        s.search.setText(u"   "_s);
        // Checked without waiting: blank text has to clear in the same call, not after the pause.
        QVERIFY(s.search.resultList().isEmpty());
        QCOMPARE(s.search.errorText(), QString());
        // Longer than the pause, so a search wrongly started by the blank text would have been
        // counted by now.
        QTest::qWait(UserSearch::kDebounceMs + 100);
        QCOMPARE(s.fake.searches.size(), 2);
        s.search.setText(QString());
        QCOMPARE(s.search.emptyText(), u"Type a username to search"_s);
    }

    void failedSearchKeepsTheRows()
    {
        Searched s;
        s.search.setText(u"bon"_s);
        QTRY_COMPARE(s.fake.searches.size(), 2);
        FakeBackend::settle(s.fake.searches[1], {}, true);
        QTRY_COMPARE(s.search.errorText(), u"Search failed"_s);
        QVERIFY(!s.search.searching());
        // The error appears next to the rows for "bo"; it does not replace them.
        QCOMPARE(idsOf(s.search.resultList()), (QStringList{u"bob"_s, u"bonnie"_s}));
    }

    // An older answer arriving after a newer one does not replace it.
    void slowOlderAnswerIsDropped()
    {
        Searched s;
        s.search.setText(u"bon"_s);
        QTRY_COMPARE(s.fake.searches.size(), 2);
        s.search.setText(u"bonn"_s);
        QTRY_COMPARE(s.fake.searches.size(), 3);
        // searches[1] is "bon" and searches[2] is "bonn". The newer one is answered first, leaving
        // the older one still open.
        FakeBackend::settle(s.fake.searches[2], {person(u"bonnie"_s)});
        QTRY_COMPARE(idsOf(s.search.resultList()), QStringList{u"bonnie"_s});
        FakeBackend::settle(s.fake.searches[1], {person(u"bob"_s), person(u"bonnie"_s)});
        // Dropping an answer gives no signal to wait for, so the late one gets a short time to do
        // its damage before the rows are compared.
        QTest::qWait(50);
        QCOMPARE(idsOf(s.search.resultList()), QStringList{u"bonnie"_s});
        QVERIFY(!s.search.searching());
    }

    // Each row is busy under its own marks while its call runs; other rows are not.
    void busyMarksPerRow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("toast"); // empty: none
        // Counts the opening search for "bo" as well: 1 means no further search, 2 means it was
        // repeated after the friend request went through.
        QTest::addColumn<int>("searchesAfter");
        QTest::addColumn<QString>("opened"); // conversation announced, or empty
        QTest::newRow("add friend, searched again") << u"add"_s << false << QString() << 2 << QString();
        QTest::newRow("add friend refused") << u"add"_s << true << u"Failed: "_s << 1 << QString();
        QTest::newRow("message opens the conversation") << u"message"_s << false << QString() << 1 << u"dm-9"_s;
        QTest::newRow("message refused") << u"message"_s << true << u"Failed to open DM: "_s << 1 << QString();
    }
    void busyMarksPerRow()
    {
        QFETCH(QString, action);
        QFETCH(bool, fails);
        QFETCH(QString, toast);
        QFETCH(int, searchesAfter);
        QFETCH(QString, opened);
        Searched s;
        QSignalSpy failed(&s.search, &UserSearch::failed);
        QSignalSpy conversations(&s.search, &UserSearch::conversationOpened);
        if (action == u"add"_s)
            s.search.addFriend(u"bob"_s, u"bob"_s);
        else
            s.search.sendMessage(u"bob"_s);
        // A reference, not a copy, so that the polling below sees the call when it is added.
        QList<std::shared_ptr<Call>> &calls = action == u"add"_s ? s.fake.requests : s.fake.opens;
        QTRY_COMPARE(calls.size(), 1);
        QCOMPARE(calls[0]->argument, u"bob"_s);
        QVERIFY(s.search.isBusy(u"bob"_s));
        QVERIFY(!s.search.isBusy(u"bonnie"_s));
        // Adding marks the row with the bare id and messaging with "dm_" before it. isBusy() takes
        // the plain id and answers for both marks.
        QCOMPARE(s.search.busyMarks(), QStringList{action == u"add"_s ? u"bob"_s : u"dm_bob"_s});

        // Has to be set before settling. The friend request ignores it, so it does no harm in
        // those rows.
        calls[0]->conversationId = u"dm-9"_s;
        FakeBackend::settle(calls[0], {}, fails);
        QTRY_VERIFY(!s.search.isBusy(u"bob"_s));
        QTRY_COMPARE(s.fake.searches.size(), searchesAfter);
        if (searchesAfter > 1)
            QCOMPARE(s.fake.searches.last()->argument, u"bo"_s);
        QCOMPARE(failed.size(), toast.isEmpty() ? 0 : 1);
        // Only the start of the message is fixed here; what follows it is left open.
        if (!toast.isEmpty())
            QVERIFY(failed[0][0].toString().startsWith(toast));
        QCOMPARE(conversations.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(conversations[0][0].toString(), opened);
    }

    // A dialog closed while its calls run shows nothing of them and searches no more.
    void closedDialogStaysQuiet()
    {
        Searched s;
        QSignalSpy failed(&s.search, &UserSearch::failed);
        QSignalSpy conversations(&s.search, &UserSearch::conversationOpened);
        s.search.addFriend(u"bob"_s, u"bob"_s);
        s.search.sendMessage(u"bonnie"_s);
        // Leaves a search waiting for its pause when the dialog closes. close() must cancel that
        // too, or the count below would become 2.
        s.search.setText(u"bon"_s);
        QTRY_VERIFY(s.fake.requests.size() == 1 && s.fake.opens.size() == 1);
        s.search.close();
        // Settled as a success, which in an open dialog would search again, as the busy mark test
        // shows.
        FakeBackend::settle(s.fake.requests[0]);
        FakeBackend::settle(s.fake.opens[0]);
        QTest::qWait(UserSearch::kDebounceMs + 100);
        QCOMPARE(s.fake.searches.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(conversations.size(), 0);
        QVERIFY(s.search.busyMarks().isEmpty());
    }
};

// No GUI application is needed, but the event loop is: timers and resumed coroutines depend on it.
QTEST_GUILESS_MAIN(TestUserSearch)
#include "tst_user_search.moc"

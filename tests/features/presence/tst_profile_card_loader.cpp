// The profile card's loader against a scripted backend: it loads once, keeps a failure with its words
// until "Try again", and redraws its buttons when the friend lists change.
#include "features/friends/domain/friends_module.h"
#include "features/presence/domain/presence_module.h"
#include "features/presence/domain/profile_card.h"
#include "features/servers/server_rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Drives a ProfileCardLoader through real friends and presence modules, with ServerRig answering
// their requests from a table keyed by method and path. A test scripts the answers, opens the card
// and polls with the QTRY macros, because replies arrive only once the event loop runs. The card's
// content joins two sources, the profile it loads and the friend lists held by the friends module.
// Counting the profile requests shows whether a change came from the lists alone or from another
// load.
const QByteArray kBob = R"({"id":"bob","username":"bob","display_name":"Bob Stone","status":1,
    "mutual_servers":1,"mutual_server_list":[{"id":"s1","name":"Night Owls"}]})";

QJsonObject bobUser()
{
    return {{u"id"_s, u"bob"_s}, {u"username"_s, u"bob"_s}, {u"status"_s, 1}};
}
// Builds the reply for one of the three lists, with the array under the given key. Without Bob the
// array is empty but still present, so the list loads as empty instead of failing. The direction
// field is written only when one is given, as for pending requests.
QByteArray list(const QString &key, bool withBob, const QString &direction = {})
{
    QJsonArray entries;
    if (withBob) {
        QJsonObject entry{{u"friendship_id"_s, u"fs-bob"_s}, {u"user"_s, bobUser()}};
        if (!direction.isEmpty())
            entry[u"direction"_s] = direction;
        entries.append(entry);
    }
    return QJsonDocument(QJsonObject{{key, entries}}).toJson(QJsonDocument::Compact);
}

// Members are built in the order they are declared: the modules need the rig's api, and the
// presence module needs the friends module. The card comes last and is therefore destroyed first,
// while the module it points to still exists.
struct CardRig {
    ServerRig rig;
    FriendsModule friends{*rig.api, nullptr};
    PresenceModule module{*rig.api, nullptr, nullptr, &friends, [] { return u"me"_s; }};
    ProfileCardLoader card;

    // Bob is a friend, has a request either way, is blocked, or none of these ("stranger").
    void place(const QString &where)
    {
        // Only the scripted answers change here; lists already fetched stay as they are until
        // refreshed. Each list holds Bob for its own word alone, so "stranger" empties all three,
        // while both "request in" and "request out" put him among the pending.
        rig.answers[u"GET /api/friends"_s] = list(u"friends"_s, where == u"friend"_s);
        rig.answers[u"GET /api/friends/pending"_s] =
            list(u"requests"_s, where.startsWith(u"request"_s), where == u"request in"_s ? u"incoming"_s : u"outgoing"_s);
        rig.answers[u"GET /api/friends/blocked"_s] = list(u"blocked"_s, where == u"blocked"_s);
    }
    void open()
    {
        // load() takes no arguments, so the module and the user id have to be set before it.
        card.setModule(&module);
        card.setUserId(u"bob"_s);
        card.setFallbackName(u"Bobby"_s);
        card.load();
    }
    bool canAdd() const { return card.content().value(u"canAddFriend"_s).toBool(); }
    bool listsLoaded()
    {
        return friends.friendsProvider()->status() == LoadStatus::data
               && friends.pendingRequestsProvider()->status() == LoadStatus::data
               && friends.blockedUsersProvider()->status() == LoadStatus::data;
    }
};

} // namespace

class TestProfileCardLoader : public QObject {
    Q_OBJECT

private slots:
    void addFriendFollowsTheLists_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("canAddBefore");
        // Each row crosses the line between being addable and not, so the test can expect the
        // opposite of the first answer afterwards.
        QTest::newRow("a stranger gets blocked") << u"stranger"_s << u"blocked"_s << true;
        QTest::newRow("a stranger sends a request") << u"stranger"_s << u"request in"_s << true;
        QTest::newRow("a friend is removed") << u"friend"_s << u"stranger"_s << false;
        QTest::newRow("a received request is declined") << u"request in"_s << u"stranger"_s << false;
        QTest::newRow("a sent request is cancelled") << u"request out"_s << u"stranger"_s << false;
        QTest::newRow("an unblocked person") << u"blocked"_s << u"stranger"_s << false;
    }
    void addFriendFollowsTheLists()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, canAddBefore);

        CardRig c;
        c.place(before);
        c.rig.answers[u"GET /api/users/bob/profile"_s] = kBob;
        c.open();
        QTRY_COMPARE(c.card.status(), u"data"_s);
        // The profile and the three lists are separate requests, so a loaded card does not mean
        // the lists have arrived.
        QTRY_VERIFY(c.listsLoaded());
        QCOMPARE(c.canAdd(), canAddBefore);
        QCOMPARE(c.card.content().value(u"name"_s).toString(), u"Bob Stone"_s);

        // The lists change on the server and are fetched again; the card follows without loading again.
        c.place(after);
        c.friends.friendsProvider()->refresh();
        c.friends.pendingRequestsProvider()->refresh();
        c.friends.blockedUsersProvider()->refresh();
        QTRY_VERIFY(c.listsLoaded());
        // Polls until the refreshed lists reach the card, in whatever order they come. In the rows
        // that involve blocking, only the blocked list can flip this value, so the next check
        // needs no waiting.
        QTRY_COMPARE(c.canAdd(), !canAddBefore);
        QCOMPARE(c.card.content().value(u"isBlocked"_s).toBool(), after == u"blocked"_s);
        // Still the single request made by open(), so the new button state came from the lists.
        QCOMPARE(c.rig.requestsTo(u"/users/bob/profile"_s), 1);
    }

    void failureThenTryAgain()
    {
        CardRig c;
        c.place(u"stranger"_s);
        c.rig.answers[u"GET /api/users/bob/profile"_s] = R"({"error":"Not found"})";
        c.rig.statuses[u"GET /api/users/bob/profile"_s] = 404;
        c.open();
        // No events have been processed since open(), so the reply cannot have arrived yet.
        QCOMPARE(c.card.status(), u"loading"_s);
        QTRY_COMPARE(c.card.status(), u"error"_s);
        QVERIFY(!c.card.errorText().isEmpty());
        // The fallbacks stand, and nothing of a profile is offered.
        QCOMPARE(c.card.content().value(u"name"_s).toString(), u"Bobby"_s);
        QCOMPARE(c.card.content().value(u"messageLabel"_s).toString(), QString());
        QCOMPARE(c.card.content().value(u"canAddFriend"_s).toBool(), false);

        c.rig.answers[u"GET /api/users/bob/profile"_s] = kBob;
        // The body and the status are scripted separately; with the 404 left in place the good
        // body would still come with a failure.
        c.rig.statuses.remove(u"GET /api/users/bob/profile"_s);
        c.card.retry();
        QCOMPARE(c.card.status(), u"loading"_s);
        // The old error text goes as soon as the retry starts, not when it succeeds.
        QVERIFY(c.card.errorText().isEmpty());
        QTRY_COMPARE(c.card.status(), u"data"_s);
        QCOMPARE(c.card.content().value(u"messageLabel"_s).toString(), u"Message @bob"_s);
        QCOMPARE(c.card.content().value(u"mutualCount"_s).toInt(), 1);
        // One request failed and one came from retry(), so the card did not ask again by itself in
        // between.
        QCOMPARE(c.rig.requestsTo(u"/users/bob/profile"_s), 2);
    }
};

QTEST_MAIN(TestProfileCardLoader)
#include "tst_profile_card_loader.moc"

// Friends and direct conversations between two running clients against the reference backend:
// what one person does reaches the other's lists and counters live, without a reload.
#include "backend_process.h"
#include "signed_in_client.h"
#include "core/deployment_settings.h"
#include "core/network/friendly_errors.h"
#include "core/network/realtime_manager.h"
#include "core/network/request_error.h"
#include "core/state/app_container.h"
#include "core/storage/secret_store.h"
#include "features/auth/domain/auth_provider.h"
#include "features/dms/domain/dms_module.h"
#include "features/friends/domain/friends_module.h"
#include "features/friends/domain/user_search.h"
#include "features/messages/domain/messages_provider.h"
#include "features/notifications/notification_rig.h"
#include "support/coro_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct App : SignedInClient {
    using SignedInClient::SignedInClient;
    FriendsModule *friends() { return container->friends(); }
    NotificationsNotifier *notifications() { return container->notifications(); }
    DmsNotifier *dms() { return container->dms()->dmsProvider(); }
    bool listsLoaded()
    {
        return friends()->friendsProvider()->status() == LoadStatus::data
            && friends()->pendingRequestsProvider()->status() == LoadStatus::data
            && dms()->status() == LoadStatus::data;
    }
};

QStringList friendIds(FriendsModule *module)
{
    QStringList ids;
    for (const FriendInfo &f : module->friendsProvider()->friends())
        ids << f.userId;
    return ids;
}

std::optional<PendingRequest> requestFrom(FriendsModule *module, const QString &userId)
{
    for (const PendingRequest &r : module->pendingRequestsProvider()->requests())
        if (r.userId == userId)
            return r;
    return std::nullopt;
}

const Message *messageWithContent(const MessagesNotifier &store, const QString &content)
{
    for (const Message &m : store.messages())
        if (m.content == content)
            return &m;
    return nullptr;
}

} // namespace

class TestDmsE2e : public QObject {
    Q_OBJECT

private slots:
    void friendsAndConversationBetweenTwoClients()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        App alice(url, u"alice@demo.ostrel.test"_s);
        App bob(url, u"bob@demo.ostrel.test"_s);
        QTRY_COMPARE(alice.container->realtimeManager()->state(), ConnectionState::connected);
        QTRY_COMPARE(bob.container->realtimeManager()->state(), ConnectionState::connected);
        QTRY_VERIFY(alice.listsLoaded() && bob.listsLoaded());

        // The demo makes them friends already; alice ends that, so she has to find him again.
        awaitTask(alice.friends()->friendsProvider()->removeFriend(bob.userId()));
        QVERIFY(!friendIds(alice.friends()).contains(bob.userId()));
        bob.friends()->friendsProvider()->refresh();
        QTRY_VERIFY(bob.friends()->friendsProvider()->status() == LoadStatus::data
                    && !friendIds(bob.friends()).contains(alice.userId()));

        // Alice finds bob as she types, and asks; the row is busy while the request runs.
        UserSearch search;
        search.setBackend(UserSearch::backendOf(*alice.container));
        search.setText(u"bo"_s);
        search.setText(u"bob"_s);
        QTRY_VERIFY(!search.resultList().isEmpty());
        const SearchResult hit = search.resultList().first();
        QCOMPARE(hit.id, bob.userId());
        QCOMPARE(hit.friendshipStatus, u"none"_s);
        search.addFriend(hit.id, hit.username);
        QVERIFY(search.isBusy(bob.userId()));
        QTRY_VERIFY(!search.isBusy(bob.userId()));
        // The dialog searched again, so the row now says the request is on its way.
        QTRY_COMPARE(search.resultList().first().friendshipStatus, u"pending_outgoing"_s);
        QCOMPARE(search.errorText(), QString());

        // Bob's pending list shows it without a reload of his own, and he accepts.
        QTRY_VERIFY(requestFrom(bob.friends(), alice.userId()).has_value());
        const PendingRequest request = *requestFrom(bob.friends(), alice.userId());
        QVERIFY(request.incoming());
        awaitTask(bob.friends()->pendingRequestsProvider()->acceptRequest(request.friendshipId));
        QTRY_VERIFY(friendIds(bob.friends()).contains(alice.userId()));
        // Alice hears the acceptance: her friend list gains bob and her sent request goes.
        QTRY_VERIFY(friendIds(alice.friends()).contains(bob.userId()));
        QTRY_VERIFY(!requestFrom(alice.friends(), bob.userId()).has_value());

        // Bob opens the conversation with alice: the one they already have, not a second one.
        const QStringList bobListBefore = [&] {
            QStringList ids;
            for (const DmInfo &dm : bob.dms()->dms())
                ids << dm.id;
            return ids;
        }();
        const DmInfo dm = awaitTask(bob.container->dms()->openDm(alice.userId()));
        QVERIFY(bobListBefore.contains(dm.id));
        QCOMPARE(bob.dms()->dms().size(), bobListBefore.size());
        // Each side's title for it is the other person.
        const User aliceUser = *alice.container->auth()->currentUser();
        QVERIFY2(dm.name == aliceUser.displayName || dm.name == aliceUser.username, qPrintable(dm.name));
        QCOMPARE(bob.dms()->nameOf(dm.id), dm.name);
        const User bobUser = *bob.container->auth()->currentUser();
        QVERIFY(alice.dms()->nameOf(dm.id) == bobUser.displayName || alice.dms()->nameOf(dm.id) == bobUser.username);

        // Bob writes; alice's count for that conversation rises, and she gets a toast and a
        // desktop notification.
        alice.notifications()->clearDmUnread(dm.id);
        const int postedBefore = alice.posted.size();
        MessagesNotifier *bobStore = bob.container->messages(dm.id);
        QTRY_COMPARE(bobStore->status(), u"data"_s);
        bobStore->sendMessage(u"ready for the scrim?"_s);
        QTRY_VERIFY(messageWithContent(*bobStore, u"ready for the scrim?"_s)
                    && !messageWithContent(*bobStore, u"ready for the scrim?"_s)->isSending);
        QVERIFY(!messageWithContent(*bobStore, u"ready for the scrim?"_s)->isFailed);
        QTRY_COMPARE(alice.notifications()->dmUnread(dm.id), 1);
        QCOMPARE(alice.notifications()->totalUnreadDms(), 1);
        QTRY_VERIFY(alice.posted.size() > postedBefore);

        // Alice opens it from her list: the count clears and the message is there.
        alice.notifications()->clearDmUnread(dm.id);
        MessagesNotifier *aliceStore = alice.container->messages(dm.id);
        QTRY_VERIFY(aliceStore->status() == u"data"_s && messageWithContent(*aliceStore, u"ready for the scrim?"_s));
        aliceStore->markActive(true);
        QCOMPARE(alice.notifications()->dmUnread(dm.id), 0);
        QCOMPARE(alice.notifications()->totalUnreadDms(), 0);

        // Alice blocks bob: his next message is refused and shows as failed on his side; it never
        // reaches her, and her count stays at 0.
        BlockedUsersNotifier *aliceBlocked = alice.friends()->blockedUsersProvider();
        QTRY_COMPARE(aliceBlocked->status(), LoadStatus::data);
        awaitTask(aliceBlocked->block(bob.userId()));
        QVERIFY(std::any_of(aliceBlocked->blocked().cbegin(), aliceBlocked->blocked().cend(),
                            [&](const FriendInfo &b) { return b.userId == bob.userId(); }));
        QTRY_VERIFY(!friendIds(alice.friends()).contains(bob.userId()));
        // Bob's friend list loses her without a reload of his own.
        QTRY_VERIFY(!friendIds(bob.friends()).contains(alice.userId()));
        bobStore->sendMessage(u"hello?"_s);
        QTRY_VERIFY(messageWithContent(*bobStore, u"hello?"_s) && messageWithContent(*bobStore, u"hello?"_s)->isFailed);
        // And opening a conversation with her is refused with the backend's reason.
        try {
            awaitTask(bob.container->dms()->openDm(alice.userId()));
            QFAIL("a blocked person opened a conversation");
        } catch (const RequestError &e) {
            QCOMPARE(e.statusCode(), 403);
            QVERIFY(apiServerMessage(std::current_exception()).has_value());
        }
        QTest::qWait(300);
        QVERIFY(!messageWithContent(*aliceStore, u"hello?"_s));
        QCOMPARE(alice.notifications()->dmUnread(dm.id), 0);

        // Alice unblocks him from her blocked list (the settings panel's call): he can write to
        // her again and his message reaches her open conversation.
        awaitTask(aliceBlocked->unblock(bob.userId()));
        QVERIFY(std::none_of(aliceBlocked->blocked().cbegin(), aliceBlocked->blocked().cend(),
                             [&](const FriendInfo &b) { return b.userId == bob.userId(); }));
        const DmInfo again = awaitTask(bob.container->dms()->openDm(alice.userId()));
        QCOMPARE(again.id, dm.id);
        bobStore->sendMessage(u"back again"_s);
        QTRY_VERIFY(messageWithContent(*bobStore, u"back again"_s)
                    && !messageWithContent(*bobStore, u"back again"_s)->isSending);
        QVERIFY(!messageWithContent(*bobStore, u"back again"_s)->isFailed);
        QTRY_VERIFY(messageWithContent(*aliceStore, u"back again"_s));
    }
};

QTEST_GUILESS_MAIN(TestDmsE2e)
#include "tst_dms_e2e.moc"

// A profile change seen from another person's client, against the real reference backend: two whole
// state containers, as the running app has one each.
#include "backend_process.h"
#include "signed_in_client.h"
#include "core/deployment_settings.h"
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/upload_service.h"
#include "core/state/app_container.h"
#include "core/storage/secret_store.h"
#include "features/auth/domain/auth_provider.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/members/domain/members_notifier.h"
#include "features/messages/domain/messages_provider.h"
#include "features/notifications/notification_rig.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"
#include "features/settings/domain/account_forms.h"
#include "support/coro_wait.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using App = SignedInClient;

// Searches from the oldest entry in list order and gives nullptr when the id is unknown, which
// lets a test wait for a message to appear. The pointer leads into the store's list, so look the
// message up again after each change instead of keeping it.
const Message *messageWithId(const MessagesNotifier &store, const QString &id)
{
    for (const Message &message : store.messages())
        if (message.id == id)
            return &message;
    return nullptr;
}

} // namespace

class TestProfileE2e : public QObject {
    Q_OBJECT

private slots:
    // Records how Alice looks on Bob's client, changes her name and picture through the profile
    // editor, and then checks that his member list and message list follow without losing order or
    // reloading.
    void newNameAndPictureReachTheOtherClient()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        App alice(url, u"alice@demo.ostrel.test"_s);
        App bob(url, u"bob@demo.ostrel.test"_s);
        QVERIFY(alice.auth()->isLoggedIn() && bob.auth()->isLoggedIn());
        // Both sockets must be up first, because the changes are expected to arrive as events.
        QTRY_COMPARE(alice.container->realtimeManager()->state(), ConnectionState::connected);
        QTRY_COMPARE(bob.container->realtimeManager()->state(), ConnectionState::connected);

        // A server of their own, so nothing of the demo data is in the way; bob joins it.
        ServersNotifier *aliceServers = alice.session()->servers();
        ServersNotifier *bobServers = bob.session()->servers();
        aliceServers->refresh();
        bobServers->refresh();
        QTRY_COMPARE(aliceServers->status(), LoadStatus::data);
        QTRY_COMPARE(bobServers->status(), LoadStatus::data);
        const Server server = awaitTask(aliceServers->createServer(u"Profile Night"_s, std::nullopt, std::nullopt));
        // value() throws if the new server came without an invite code, so the test ends here
        // rather than with a confusing failure further on.
        awaitTask(bobServers->joinServer(server.inviteCode.value()));
        ChannelsNotifier *tree = alice.session()->channels(server.id);
        QTRY_COMPARE(tree->status(), LoadStatus::data);
        // Relies on a new server starting with at least one category that has a channel; first()
        // must not be called on an empty list.
        const QString channelId = tree->categories().first().channels.first().id;

        // Alice says something; bob has the channel and the member list open.
        MessagesNotifier *aliceStore = alice.container->messages(channelId);
        QTRY_COMPARE(aliceStore->status(), u"data"_s);
        aliceStore->sendMessage(u"hello from the old name"_s);
        // The id is read only once the message is no longer being sent, since Bob's store is
        // searched for that same id.
        QTRY_VERIFY(!aliceStore->messages().isEmpty() && !aliceStore->messages().last().isSending);
        const QString messageId = aliceStore->messages().last().id;
        MessagesNotifier *bobStore = bob.container->messages(channelId);
        QTRY_VERIFY(bobStore->status() == u"data"_s && messageWithId(*bobStore, messageId));
        // Pins the old name on Bob's side, so that the later comparison shows a real change.
        QCOMPARE(messageWithId(*bobStore, messageId)->authorDisplayName, std::optional<QString>(alice.auth()->currentUser()->displayName));
        MembersNotifier *bobMembers = bob.session()->members(server.id);
        QTRY_COMPARE(bobMembers->status(), LoadStatus::data);
        QCOMPARE(bobMembers->members().size(), 2);
        // Keeps only the user ids in the order shown. The name changes later, and comparing ids
        // still tells whether a row has moved.
        const QStringList orderBefore = [&] {
            QStringList ids;
            for (const ServerMemberInfo &member : bobMembers->members())
                ids << member.userId;
            return ids;
        }();
        // The spies are created after the first load, so the filling of the list is not counted as
        // a reset or a change.
        QSignalSpy bobReset(bobStore, &QAbstractItemModel::modelReset);
        QSignalSpy bobRowChanged(bobStore, &QAbstractItemModel::dataChanged);

        // Alice picks a new picture and a new name in the profile editor.
        ProfileEditorForm editor(alice.container->apiClient(), alice.container->uploadService(), alice.auth());
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"me.png"_s);
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        // The upload comes before the save, which takes no picture argument: the form itself holds
        // the new address until then.
        awaitTask(editor.uploadFile(u"avatar"_s, picture));
        const QString avatarUrl = editor.avatarUrl();
        QVERIFY(avatarUrl.startsWith(u"http"_s));
        // Created after the upload, so the single signal expected below belongs to the save.
        QSignalSpy saved(&editor, &ProfileEditorForm::succeeded);
        awaitTask(editor.save(u"Alice Nouvelle"_s, QString(), QString(), 1));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(alice.auth()->currentUser()->displayName, u"Alice Nouvelle"_s);

        // Bob's member list shows her new name and picture in the place she had.
        auto aliceOnBobsList = [&]() -> std::optional<ServerMemberInfo> {
            // Returns a copy, so the result stays valid when the list changes. The callers use it
            // without checking, which rests on Alice being one of the two members counted above.
            for (const ServerMemberInfo &member : bobMembers->members())
                if (member.userId == alice.userId())
                    return member;
            return std::nullopt;
        };
        QTRY_COMPARE(aliceOnBobsList()->displayName, std::optional<QString>(u"Alice Nouvelle"_s));
        // Compared without waiting, because the name and the picture are expected to arrive in one
        // update.
        QCOMPARE(aliceOnBobsList()->avatarUrl, std::optional<QString>(avatarUrl));
        QStringList orderAfter;
        for (const ServerMemberInfo &member : bobMembers->members())
            orderAfter << member.userId;
        QCOMPARE(orderAfter, orderBefore);

        // Her message on bob's client changes in place: no reload.
        QTRY_COMPARE(messageWithId(*bobStore, messageId)->authorDisplayName, std::optional<QString>(u"Alice Nouvelle"_s));
        QCOMPARE(messageWithId(*bobStore, messageId)->authorAvatarUrl, std::optional<QString>(avatarUrl));
        QCOMPARE(messageWithId(*bobStore, messageId)->content, u"hello from the old name"_s);
        // No reset together with at least one dataChanged means the existing row was updated, so a
        // view on this model would keep its scroll position and selection.
        QCOMPARE(bobReset.size(), 0);
        QVERIFY(!bobRowChanged.isEmpty());
        // Her own client's copy follows too.
        QTRY_COMPARE(messageWithId(*aliceStore, messageId)->authorDisplayName, std::optional<QString>(u"Alice Nouvelle"_s));
    }

    // Her other device, signed in as the same person, takes the new record without asking.
    void otherDeviceOfTheSameUserFollows()
    {
        // Two containers signed in as the same person stand for two devices: one saves a profile,
        // the other must take it over from its own user topic.
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        App laptop(url, u"alice@demo.ostrel.test"_s);
        App desktop(url, u"alice@demo.ostrel.test"_s);
        QTRY_COMPARE(desktop.container->realtimeManager()->state(), ConnectionState::connected);
        const QString ownTopic = u"user:"_s + desktop.userId();
        QTRY_COMPARE(desktop.auth()->presenceTopic(), ownTopic);
        // The desktop hears its own topic once a status change from the laptop reaches it.
        QStringList heard;
        // The handler refers to the local list heard, so it has to be unsubscribed before that
        // list goes out of scope.
        const auto unsubscribe = desktop.container->realtimeManager()->subscribe(
            ownTopic, [&heard](const RealtimeFrame &frame) { heard << frame.event; });
        awaitTask(laptop.container->apiClient().patch(u"/users/me"_s, QJsonObject{{u"status"_s, 2}}));
        // The status change is only a probe. Once it is heard, the topic is known to be joined,
        // and the user_updated event that follows cannot be missed for lack of a subscription.
        QTRY_VERIFY(heard.contains(u"presence_update"_s));

        ProfileEditorForm editor(laptop.container->apiClient(), laptop.container->uploadService(), laptop.auth());
        awaitTask(editor.save(u"Alice From Laptop"_s, u"away for lunch"_s, QString(), 1));
        QTRY_COMPARE(desktop.auth()->currentUser()->displayName, u"Alice From Laptop"_s);
        QCOMPARE(desktop.auth()->currentUser()->statusText, std::optional<QString>(u"away for lunch"_s));
        // Ties the new record to an event on the socket, not merely to some later fetch.
        QVERIFY(heard.contains(u"user_updated"_s));
        unsubscribe();
    }
};

// No window system is needed: QImage draws and saves without a GUI application object.
QTEST_GUILESS_MAIN(TestProfileE2e)
#include "tst_profile_e2e.moc"

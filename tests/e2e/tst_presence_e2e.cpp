// Presence and the profile card against the real reference backend: two whole state containers, as
// two running apps have, sharing a server.
#include "backend_process.h"
#include "signed_in_client.h"
#include "core/deployment_settings.h"
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/state/app_container.h"
#include "core/storage/secret_store.h"
#include "features/auth/domain/auth_provider.h"
#include "features/notifications/notification_rig.h"
#include "features/presence/domain/presence_module.h"
#include "features/presence/domain/profile_card.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"
#include "support/coro_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct App : SignedInClient {
    using SignedInClient::SignedInClient;
    UserPresenceNotifier *presence() { return container->presence()->userPresenceProvider(); }
};

// The status bob picks, as the status menu sends it.
void setStatus(App &app, int status)
{
    awaitTask(app.container->apiClient().patch(u"/users/me"_s, QJsonObject{{u"status"_s, status}}));
}

} // namespace

class TestPresenceE2e : public QObject {
    Q_OBJECT

private slots:
    void statusChangesReachTheOtherClient()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        App alice(url, u"alice@demo.ostrel.test"_s);
        App bob(url, u"bob@demo.ostrel.test"_s);
        QVERIFY(alice.auth()->isLoggedIn() && bob.auth()->isLoggedIn());
        QTRY_COMPARE(alice.container->realtimeManager()->state(), ConnectionState::connected);
        QTRY_COMPARE(bob.container->realtimeManager()->state(), ConnectionState::connected);

        // A server of their own, made after alice's map started listening: the map must follow her
        // server list to hear about bob at all.
        UserPresenceNotifier *map = alice.presence();
        ServersNotifier *aliceServers = alice.session()->servers();
        QTRY_COMPARE(aliceServers->status(), LoadStatus::data);
        QVERIFY(map->topics().contains(u"user:"_s + alice.userId()));
        const Server server = awaitTask(aliceServers->createServer(u"Status Night"_s, std::nullopt, std::nullopt));
        bob.session()->servers()->refresh();
        QTRY_COMPARE(bob.session()->servers()->status(), LoadStatus::data);
        awaitTask(bob.session()->servers()->joinServer(server.inviteCode.value()));
        QTRY_VERIFY(map->topics().contains(u"server:"_s + server.id));

        // The backend announces changes only, and bob starts online: he goes invisible first.
        const QString bobId = bob.userId();
        setStatus(bob, 0);
        QTRY_COMPARE(map->statusOf(bobId), 0);
        for (const int status : {1, 2, 3, 0}) {
            setStatus(bob, status);
            QTRY_COMPARE(map->statusOf(bobId), status);
        }
        // Signing out empties the map and leaves every topic it listened on.
        awaitTask(alice.auth()->logout());
        QTRY_VERIFY(map->value().isEmpty());
        QVERIFY(map->topics().isEmpty());
    }

    // The card of another person loads their profile; an unknown person ends in the error text.
    void profileCardLoads()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        App alice(url, u"alice@demo.ostrel.test"_s);
        App bob(url, u"bob@demo.ostrel.test"_s);

        ProfileCardLoader card;
        card.setModule(alice.container->presence());
        card.setUserId(bob.userId());
        card.setFallbackName(u"Someone"_s);
        card.load();
        QCOMPARE(card.status(), u"loading"_s);
        QCOMPARE(card.content().value(u"name"_s).toString(), u"Someone"_s);
        QTRY_COMPARE(card.status(), u"data"_s);
        QCOMPARE(card.content().value(u"username"_s).toString(), bob.auth()->currentUser()->username);
        QCOMPARE(card.content().value(u"isSelf"_s).toBool(), false);
        QVERIFY(card.content().value(u"mutualCount"_s).toInt() >= 0);
        QVERIFY(card.content().value(u"messageLabel"_s).toString().startsWith(u"Message @"_s));

        ProfileCardLoader nobody;
        nobody.setModule(alice.container->presence());
        nobody.setUserId(u"nobody-at-all"_s);
        nobody.load();
        QTRY_COMPARE(nobody.status(), u"error"_s);
        QVERIFY(!nobody.errorText().isEmpty());
        QCOMPARE(nobody.content().value(u"messageLabel"_s).toString(), QString());
    }
};

QTEST_MAIN(TestPresenceE2e)
#include "tst_presence_e2e.moc"

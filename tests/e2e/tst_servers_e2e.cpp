/*
 * Runs one end-to-end story about servers and channels with two clients signed in to a freshly
 * started backend process. Each client logs in over REST, opens its own realtime socket with the
 * token it got and builds a server session on both. Alice then creates a server and a channel,
 * while Bob joins by invite code, watches his own notifiers change and finally leaves. The steps
 * build on each other, since the server and its invite code come from the first part, so they
 * cannot be reordered. Results that travel through the backend to the other client are polled with
 * the QTRY macros, while the outcome of an awaited call is mostly compared at once.
 */
#include "backend_process.h"
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/socket_address.h"
#include "core/platform/network_reachability.h"
#include "features/channels/domain/channel_cache.h"
#include "core/platform/key_value_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/members/domain/members_notifier.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"
#include "support/coro_wait.h"

#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One signed-in client: its own tokens, REST client, socket and server state.
struct Client {
    MemoryStore preferences;
    // Declared after preferences because members are initialised in declaration order and the
    // token store is built from that object.
    TokenStorage tokens{std::make_unique<MemorySecretStore>(), preferences};
    std::unique_ptr<ApiClient> api;
    QString accessToken;
    std::unique_ptr<RealtimeManager> realtime;
    std::unique_ptr<ServerSession> session;
    QString userId;

    Client(const QUrl &backend, const QString &email)
    {
        ApiClient::Options options;
        options.baseUrl = QUrl(backend.toString() + u"/api"_s);
        api = std::make_unique<ApiClient>(options, tokens, [] {});
        const ApiResponse login = awaitTask(api->post(u"/auth/login"_s, QJsonObject{{u"email"_s, email},
                                                                                     {u"password"_s, u"ostrel-demo"_s}}));
        accessToken = login.data[u"access_token"_s].toString();
        userId = login.data[u"user"_s][u"id"_s].toString();
        // The login itself runs on an empty token store. Its tokens are saved here, before the
        // session that uses the same api is created.
        awaitTask(tokens.saveTokens(accessToken, login.data[u"refresh_token"_s].toString()));
        // The callback reads accessToken through this when it is called. That pointer stays valid
        // because the unique_ptr members and the declared destructor leave Client neither copyable
        // nor movable. The token is the one from login; nothing here replaces it later.
        realtime = std::make_unique<RealtimeManager>(websocketBaseFor(backend.toString()), [this] { return accessToken; });
        realtime->connect();
        session = std::make_unique<ServerSession>(*api, realtime.get());
    }
    // The session was handed a raw pointer to realtime, so it is destroyed first and the socket is
    // closed only once no session is left to use it.
    ~Client()
    {
        session.reset();
        realtime->disconnect();
    }
};

// Flattens the tree into strings such as "Voice/Lobby:voice", in category order and then channel
// order. A comparison with a full list therefore checks order as well as content. A category
// without channels adds nothing.
QStringList channelNames(const ChannelsNotifier &notifier)
{
    QStringList names;
    for (const ChannelCategory &category : notifier.categories())
        for (const Channel &channel : category.channels)
            names << category.name + u'/' + channel.name + u':' + enumName(channel.type);
    return names;
}

} // namespace

class TestServersE2E : public QObject {
    Q_OBJECT

private slots:
    void createdServerAndChannelReachASecondClient()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");

        Client alice(url, u"alice@demo.ostrel.test"_s);
        Client bob(url, u"bob@demo.ostrel.test"_s);
        QTRY_COMPARE(alice.realtime->state(), ConnectionState::connected);
        QTRY_COMPARE(bob.realtime->state(), ConnectionState::connected);

        // A server from a template comes with its starter channels.
        ServersNotifier *servers = alice.session->servers();
        servers->refresh();
        QTRY_COMPARE(servers->status(), LoadStatus::data);
        // The baseline is taken only after the list has loaded; otherwise the demo servers
        // arriving late would upset the before + 1 check.
        const qsizetype before = servers->servers().size();
        const Server server = awaitTask(servers->createServer(u"LAN Night"_s, std::nullopt, u"gaming"_s));
        QCOMPARE(servers->servers().size(), before + 1);
        // A new server is expected at the end of the list, already there when the awaited call
        // returns.
        QCOMPARE(servers->servers().last().id, server.id);
        ChannelsNotifier *aliceTree = alice.session->channels(server.id);
        QTRY_COMPARE(aliceTree->status(), LoadStatus::data);
        QCOMPARE(channelNames(*aliceTree),
                 (QStringList{u"Text Channels/general:text"_s, u"Text Channels/lfg:text"_s, u"Text Channels/clips:text"_s,
                              u"Game/cs2:game"_s, u"Voice/Lobby:voice"_s, u"Voice/Squad:voice"_s}));
        QVERIFY(alice.session->channelCache()->find(aliceTree->categories().first().channels.first().id).has_value());

        // Bob joins with the invite code; a second join is refused with the member wording.
        const Server joined = awaitTask(bob.session->servers()->joinServer(server.inviteCode.value()));
        QCOMPARE(joined.id, server.id);
        // joinErrorText takes the exception in flight, so it has to be called inside the handler.
        // An exception of another type is not caught here and fails the test.
        try {
            awaitTask(bob.session->servers()->joinServer(server.inviteCode.value()));
            QFAIL("a second join should be refused");
        } catch (const RequestError &) {
            QCOMPARE(joinErrorText(std::current_exception()), u"You are already a member"_s);
        }
        try {
            awaitTask(bob.session->servers()->joinServer(u"nosuch00"_s));
            QFAIL("an unknown code should be refused");
        } catch (const RequestError &) {
            QCOMPARE(joinErrorText(std::current_exception()), u"Invalid invite code"_s);
        }

        ChannelsNotifier *bobTree = bob.session->channels(server.id);
        MembersNotifier *bobMembers = bob.session->members(server.id);
        QTRY_COMPARE(bobTree->status(), LoadStatus::data);
        QTRY_COMPARE(bobMembers->status(), LoadStatus::data);
        // Both sockets were connected before this list was loaded, so Alice and Bob must both
        // count as online in the first answer, without polling.
        QCOMPARE(onlineMembers(bobMembers->members()).size(), 2);

        // Alice creates a channel: Bob's tree learns of it through "channel_created".
        const QString voiceCategory = aliceTree->categories().last().id;
        const Channel created = awaitTask(aliceTree->createChannel(voiceCategory, u"War Room"_s, ChannelType::voice));
        QCOMPARE(created.type, ChannelType::voice);
        QTRY_VERIFY(channelNames(*bobTree).contains(u"Voice/War Room:voice"_s));
        QTRY_VERIFY(channelNames(*aliceTree).contains(u"Voice/War Room:voice"_s));

        // Alice goes invisible: Bob's member list shows her offline.
        awaitTask(alice.api->patch(u"/users/me"_s, QJsonObject{{u"status"_s, 0}}));
        QTRY_COMPARE(offlineMembers(bobMembers->members()).size(), 1);
        QCOMPARE(offlineMembers(bobMembers->members()).first().userId, alice.userId);

        // Bob leaves: the server disappears from his list.
        bob.session->servers()->refresh();
        QTRY_COMPARE(bob.session->servers()->status(), LoadStatus::data);
        // The check that follows does not poll, so the entry has to be gone from Bob's list by the
        // time this task completes.
        awaitTask(bob.session->servers()->leaveServer(server.id));
        QVERIFY(!bob.session->servers()->find(server.id).has_value());
    }
};

QTEST_GUILESS_MAIN(TestServersE2E)
#include "tst_servers_e2e.moc"

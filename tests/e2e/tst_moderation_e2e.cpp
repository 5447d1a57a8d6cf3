/*
 * Runs a server's moderation rules against a real backend with three signed-in clients in one
 * process. Each client has its own tokens, REST client and socket, so what one of them does can be
 * seen by another only through the backend. The single test is a chain in which later steps need
 * the role, the membership and the open channels left by earlier ones. Calls that may be refused
 * go through a helper that turns the exception into the text a user would read, and changes made
 * by others are polled for in the local lists and message stores.
 */
#include "backend_process.h"
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/request_error.h"
#include "core/network/socket_address.h"
#include "core/platform/key_value_store.h"
#include "core/platform/network_reachability.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/members/domain/members_notifier.h"
#include "features/messages/domain/messages_gateway.h"
#include "features/messages/domain/messages_provider.h"
#include "features/moderation/domain/moderation_module.h"
#include "features/moderation/domain/moderation_rules.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"
#include "support/coro_wait.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One signed-in client: its own tokens, REST client, socket, server state and moderation module.
struct Client {
    // The order of the members matters. They are built from top to bottom and destroyed in
    // reverse, and later ones hold references to earlier ones: tokens uses preferences, api uses
    // tokens, and the session, the gateway and the store build on those.
    MemoryStore preferences;
    TokenStorage tokens{std::make_unique<MemorySecretStore>(), preferences};
    std::unique_ptr<ApiClient> api;
    QString accessToken;
    std::unique_ptr<RealtimeManager> realtime;
    std::unique_ptr<ServerSession> session;
    std::unique_ptr<ModerationModule> moderation;
    std::unique_ptr<LiveMessagesGateway> gateway;
    std::unique_ptr<MessagesNotifier> store;
    User user;

    // Signs in and then builds the layers from the bottom up. awaitTask completes the login and
    // the saving of the tokens before the next layer is made, so the socket and the modules start
    // with a valid session. A failed login throws out of the constructor and ends the test.
    Client(const QUrl &backend, const QString &email)
    {
        ApiClient::Options options;
        // REST calls go below "/api", while the socket address further down is derived from the
        // bare backend address.
        options.baseUrl = QUrl(backend.toString() + u"/api"_s);
        api = std::make_unique<ApiClient>(options, tokens, [] {});
        const ApiResponse login = awaitTask(api->post(u"/auth/login"_s, QJsonObject{{u"email"_s, email},
                                                                                     {u"password"_s, u"ostrel-demo"_s}}));
        accessToken = login.data[u"access_token"_s].toString();
        user = User::fromJson(login.data[u"user"_s].toObject());
        awaitTask(tokens.saveTokens(accessToken, login.data[u"refresh_token"_s].toString()));
        // The socket asks for the token through a callback that reads the member of this object,
        // so the object has to stay where it is. The declared destructor and the unique_ptr
        // members rule out moving and copying it.
        realtime = std::make_unique<RealtimeManager>(websocketBaseFor(backend.toString()), [this] { return accessToken; });
        realtime->connect();
        session = std::make_unique<ServerSession>(*api, realtime.get());
        moderation = std::make_unique<ModerationModule>(*api, session.get());
        gateway = std::make_unique<LiveMessagesGateway>(*api, *realtime);
    }
    // The users of the connection go first and the socket is closed last, so that none of them is
    // left working with a closed one. The gateway may stay until the members are destroyed,
    // because the store that refers to it is already gone.
    ~Client()
    {
        store.reset();
        moderation.reset();
        session.reset();
        realtime->disconnect();
    }

    // Opens a channel by creating its message store, in place of one opened earlier. It has to run
    // before hasMessage, which reads the store without a null check. The user is handed over
    // through a callback, as an optional.
    void open(const QString &channelId)
    {
        store = std::make_unique<MessagesNotifier>(channelId, *gateway, [this] { return std::optional<User>(user); });
    }
    // Looks for the exact text among the messages held at this moment and doesn't wait, so callers
    // poll it when the message is still on its way.
    bool hasMessage(const QString &content) const
    {
        for (const Message &m : store->messages())
            if (m.content == content)
                return true;
        return false;
    }
    // Tells whether this client's own member list holds the user. It makes no check with the
    // backend, which is why the test can use it to see whether a change made by someone else has
    // arrived.
    bool lists(const QString &serverId, const QString &userId)
    {
        for (const ServerMemberInfo &member : session->members(serverId)->members())
            if (member.userId == userId)
                return true;
        return false;
    }
    // Gives the role id from this client's own list. A user who is not in the list gives nullopt.
    std::optional<QString> roleOf(const QString &serverId, const QString &userId)
    {
        for (const ServerMemberInfo &member : session->members(serverId)->members())
            if (member.userId == userId)
                return member.roleId;
        return std::nullopt;
    }
};

// The moderation toast a failed call would show, or the empty text when it did not fail.
QString failureOf(QCoro::Task<> call, ModerationVerb verb, const QString &name)
{
    // The task is moved in because awaiting consumes it. The exception is turned into text inside
    // the handler, where std::current_exception refers to it. Comparing the result with an empty
    // QString therefore means that the call went through.
    try {
        awaitTask(std::move(call));
    } catch (...) {
        return moderationErrorText(std::current_exception(), verb, name);
    }
    return {};
}

// Takes the value of a permission from the list the server sent, so the test needs no number of
// its own. An unknown key gives 0, which callers must rule out, since a role updated with 0 would
// grant nothing.
qint64 flagValue(const RolesPayload &payload, const QString &key)
{
    for (const PermissionFlag &flag : payload.flags)
        if (flag.key == key)
            return flag.value;
    return 0;
}

} // namespace

class TestModerationE2E : public QObject {
    Q_OBJECT

private slots:
    void rolesKicksBansAndWebhooksAcrossClients()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");

        Client alice(url, u"alice@demo.ostrel.test"_s);
        Client bob(url, u"bob@demo.ostrel.test"_s);
        Client carol(url, u"carol@demo.ostrel.test"_s);
        QTRY_COMPARE(alice.realtime->state(), ConnectionState::connected);
        QTRY_COMPARE(bob.realtime->state(), ConnectionState::connected);
        QTRY_COMPARE(carol.realtime->state(), ConnectionState::connected);

        // Alice owns a fresh server; bob and carol join it by invite.
        const Server server = awaitTask(alice.session->servers()->createServer(u"Guild"_s));
        const QString sid = server.id;
        awaitTask(bob.session->servers()->joinServer(server.inviteCode.value()));
        awaitTask(carol.session->servers()->joinServer(server.inviteCode.value()));
        MembersNotifier *aliceMembers = alice.session->members(sid);
        MembersNotifier *bobMembers = bob.session->members(sid);
        QTRY_COMPARE(aliceMembers->status(), LoadStatus::data);
        QTRY_COMPARE(bobMembers->status(), LoadStatus::data);
        QTRY_VERIFY(bob.lists(sid, carol.user.id));

        // Without a right, bob is refused in the wording of each action.
        QCOMPARE(failureOf(kickMember(*bob.api, sid, carol.user.id), ModerationVerb::kick, u"carol"_s),
                 u"You don't have permission to kick members"_s);
        // nullopt stands for having no role. The request is refused although carol has not been
        // given one in this test.
        QCOMPARE(failureOf(bob.moderation->roles(sid)->setMemberRole(carol.user.id, std::nullopt),
                           ModerationVerb::changeRole, u"carol"_s),
                 u"You don't have permission to change the role of members"_s);
        // Neither refused call may have had an effect, so carol has to be in the list still.
        QVERIFY(bob.lists(sid, carol.user.id));

        // Alice makes a role that may kick, and gives it to bob.
        RolesNotifier *roles = alice.moderation->roles(sid);
        QTRY_COMPARE(roles->status(), LoadStatus::data);
        const qint64 kick = flagValue(roles->payload(), u"kick_members"_s);
        QVERIFY(kick != 0);
        QVERIFY(flagValue(roles->payload(), kAdministratorKey) != 0);
        awaitTask(roles->createRole(u"Moderators"_s));
        QCOMPARE(roles->status(), LoadStatus::data);
        // The id is not returned by createRole, so the new role is looked up by its name in the
        // payload that the notifier now holds.
        QString roleId;
        for (const ServerRole &role : roles->payload().roles)
            if (role.name == u"Moderators"_s)
                roleId = role.id;
        QVERIFY(!roleId.isEmpty());
        // The role gets exactly the kick permission and nothing more. This is what makes the
        // refused ban further down meaningful.
        awaitTask(roles->updateRole(roleId, u"Moderators"_s, kick));
        QCOMPARE(roles->payload().findRole(roleId)->permissions, kick);
        awaitTask(roles->setMemberRole(bob.user.id, roleId));
        // Bob's own member list learns of his new role live.
        QTRY_COMPARE(bob.roleOf(sid, bob.user.id), std::optional<QString>(roleId));

        // Kicking is now his right; banning still is not.
        QCOMPARE(failureOf(kickMember(*bob.api, sid, carol.user.id), ModerationVerb::kick, u"carol"_s), QString());
        QTRY_VERIFY(!alice.lists(sid, carol.user.id));
        // Carol has already left at this point, yet the answer is about permission and not about
        // her absence. The kick after it, for which bob does have the right, reports that she is
        // gone.
        QCOMPARE(failureOf(banMember(*bob.api, sid, carol.user.id, u"spam"_s), ModerationVerb::ban, u"carol"_s),
                 u"You don't have permission to ban members"_s);
        QCOMPARE(failureOf(kickMember(*bob.api, sid, carol.user.id), ModerationVerb::kick, u"carol"_s),
                 u"That member is no longer in this server"_s);

        // Carol comes back and watches the general channel; a ban takes her off bob's list at once.
        awaitTask(carol.session->servers()->joinServer(server.inviteCode.value()));
        QTRY_VERIFY(bob.lists(sid, carol.user.id));
        ChannelsNotifier *tree = alice.session->channels(sid);
        QTRY_COMPARE(tree->status(), LoadStatus::data);
        // The first channel that can take a webhook serves both the chat checks and the webhook,
        // so bob's store, once opened, shows the messages of both.
        const QList<Channel> textChannels = webhookTargetChannels(tree->categories());
        QVERIFY(!textChannels.isEmpty());
        const QString channelId = textChannels.first().id;
        bob.open(channelId);
        carol.open(channelId);
        QTRY_COMPARE(bob.store->status(), u"data"_s);
        QTRY_COMPARE(carol.store->status(), u"data"_s);
        alice.open(channelId);
        QTRY_COMPARE(alice.store->status(), u"data"_s);
        // A store's channel topic is joined a moment after it loads: probe until carol's socket
        // delivers, so that what she misses later is missed for the ban alone.
        int probes = 0;
        QElapsedTimer sinceProbe;
        QVERIFY(QTest::qWaitFor([&] {
            for (const Message &m : carol.store->messages())
                if (m.content.startsWith(u"before the ban"_s))
                    return true;
            // Sends one probe at once and another whenever more than 500 ms have passed, until
            // carol has one. If "before the ban 1" goes out before her topic is joined, she misses
            // it, but "before the ban 2" can still arrive, and the shared beginning of the text
            // matches either.
            if (probes == 0 || sinceProbe.elapsed() > 500) {
                alice.store->send(u"before the ban %1"_s.arg(++probes));
                sinceProbe.start();
            }
            return false;
        }, 15000));

        // The reason is padded with spaces on purpose; the ban has to succeed with it all the
        // same.
        QCOMPARE(failureOf(banMember(*alice.api, sid, carol.user.id, u"  spam  "_s), ModerationVerb::ban, u"carol"_s),
                 QString());
        QTRY_VERIFY(!bob.lists(sid, carol.user.id));
        QVERIFY(!alice.lists(sid, carol.user.id));
        // Her socket gets nothing more of the server: bob sees the next message, she does not.
        alice.store->send(u"after the ban"_s);
        // Bob receiving the message proves that it was sent out. Only then does the short wait for
        // carol mean something, since her missing it could otherwise be mere delay.
        QTRY_VERIFY(bob.hasMessage(u"after the ban"_s));
        QTest::qWait(300);
        QVERIFY(!carol.hasMessage(u"after the ban"_s));
        try {
            awaitTask(carol.session->servers()->joinServer(server.inviteCode.value()));
            QFAIL("a banned user should not rejoin");
        } catch (const RequestError &error) {
            // Only a RequestError is caught here. Another kind of exception leaves the test
            // function and fails it.
            QCOMPARE(error.statusCode(), 403);
        }

        // A webhook: its URL is handed out once, and posting to it reaches bob's open channel.
        WebhooksNotifier *webhooks = alice.moderation->webhooks(sid);
        QTRY_COMPARE(webhooks->status(), LoadStatus::data);
        QVERIFY(webhooks->webhooks().isEmpty());
        const WebhookInfo created = awaitTask(webhooks->create(channelId, u"CI"_s));
        QVERIFY(created.url.has_value() && !created.url->isEmpty());
        QCOMPARE(webhooks->webhooks().size(), 1);
        QCOMPARE(webhooks->webhooks().first().name, u"CI"_s);
        // The list entry has no URL, in contrast to the result of create. A caller has to keep the
        // URL from that result, as it can't be read from the list later.
        QCOMPARE(webhooks->webhooks().first().url, std::nullopt);
        QCOMPARE(webhookChannelLabel(webhooks->webhooks().first().channelId, tree->categories()),
                 u"#"_s + textChannels.first().name);
        // Bob has no right to list them.
        awaitTask(bob.moderation->webhooks(sid)->reload());
        // The refusal doesn't throw from reload, which is awaited without a try block; it shows in
        // the status.
        QCOMPARE(bob.moderation->webhooks(sid)->status(), LoadStatus::error);

        // A plain network manager that knows none of the clients' tokens, so the URL alone admits
        // the post.
        QNetworkAccessManager outsider;
        QNetworkRequest post{QUrl(*created.url)};
        post.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        // The pointer owns the reply and is declared after the manager, so the reply is deleted
        // first and not a second time as the manager's child.
        std::unique_ptr<QNetworkReply> reply(
            outsider.post(post, QJsonDocument(QJsonObject{{u"content"_s, u"Build passed"_s}}).toJson()));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QTRY_VERIFY(bob.hasMessage(u"Build passed"_s));

        // Deleted, its URL answers 404.
        awaitTask(webhooks->remove(created.id));
        QVERIFY(webhooks->webhooks().isEmpty());
        // The request is the same one that was answered with 201 before, so the 404 can only come
        // from the removal.
        std::unique_ptr<QNetworkReply> again(
            outsider.post(post, QJsonDocument(QJsonObject{{u"content"_s, u"Still there?"_s}}).toJson()));
        QTRY_VERIFY(again->isFinished());
        QCOMPARE(again->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }
};

// No widget or window is needed, so the test runs on a plain QCoreApplication, whose event loop is
// enough for the sockets and the polling.
QTEST_GUILESS_MAIN(TestModerationE2E)
#include "tst_moderation_e2e.moc"

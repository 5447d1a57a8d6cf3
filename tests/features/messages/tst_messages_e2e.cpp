/*
 * Runs two signed-in clients against a real backend process and checks that what one does reaches
 * the other. initTestCase() starts the backend on a free port with a temporary data directory and
 * reads its address from the output. Each Client then signs in over REST, connects its socket and
 * opens a message store on a shared channel. The one scenario goes through sending, editing,
 * reacting, typing, searching and deleting, where each step works on the message left by the one
 * before.
 */
#include "support/coro_wait.h"

#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/socket_address.h"
#include "core/platform/key_value_store.h"
#include "core/platform/network_reachability.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/messages/domain/message_search.h"
#include "features/messages/domain/messages_gateway.h"
#include "features/messages/domain/messages_provider.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One signed-in client of the real backend: its own tokens, REST client, socket and message store.
struct Client {
    // The order of the members matters because they are destroyed from last to first: the store
    // goes before the gateway it was built on, the gateway before the socket and the REST client,
    // and those before the tokens.
    MemoryStore prefs;
    TokenStorage tokens{std::make_unique<MemorySecretStore>(), prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RealtimeManager> realtime;
    std::unique_ptr<LiveMessagesGateway> gateway;
    std::unique_ptr<MessagesNotifier> store;
    User user;
    QString accessToken;

    // Logs in first, since the socket needs the access token. The token callback captures this and
    // reads accessToken when called, so a Client must stay at its address once signed in.
    void signIn(const QString &base, const QString &email)
    {
        ApiClient::Options options;
        options.baseUrl = QUrl(base + u"/api"_s);
        api = std::make_unique<ApiClient>(options, tokens, [] {});
        const QJsonObject body{{u"email"_s, email}, {u"password"_s, u"ostrel-demo"_s}};
        const ApiResponse answer = awaitTask(api->post(u"/auth/login"_s, body));
        accessToken = answer.data[u"access_token"_s].toString();
        awaitTask(tokens.saveTokens(accessToken, answer.data[u"refresh_token"_s].toString()));
        user = User::fromJson(answer.data[u"user"_s].toObject());
        realtime = std::make_unique<RealtimeManager>(websocketBaseFor(base), [this] { return accessToken; });
        realtime->connect();
        gateway = std::make_unique<LiveMessagesGateway>(*api, *realtime);
    }
    // Needs signIn() first, because the store is built on the gateway made there.
    void open(const QString &channelId)
    {
        store = std::make_unique<MessagesNotifier>(channelId, *gateway, [this] { return std::optional<User>(user); });
    }
    // Returns the first message with exactly this text, or null. The pointer leads into the
    // store's list, so it must be looked up again after anything that may change that list.
    const Message *find(const QString &content) const
    {
        for (const Message &m : store->messages())
            if (m.content == content)
                return &m;
        return nullptr;
    }
};

} // namespace

class MessagesEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QProcess m_backend;
    QString m_base;

private slots:
    void initTestCase()
    {
        const QString source = qEnvironmentVariable("OSTREL_SOURCE_DIR");
        // A skip in initTestCase() skips the whole test class, so a run without the backend
        // sources does not count as a failure.
        if (source.isEmpty())
            QSKIP("OSTREL_SOURCE_DIR is not set");
        m_backend.setProgram(u"/usr/bin/python3"_s);
        // Port 0 lets the system choose a free port, so parallel runs do not collide; the real
        // address is read from the output below.
        m_backend.setArguments({source + u"/backend/server.py"_s, u"--host"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s,
                                u"--data-dir"_s, m_data.path(), u"--demo"_s});
        m_backend.start();
        QVERIFY(m_backend.waitForStarted());
        QByteArray out;
        // Output may arrive in pieces, so it is collected until the marker shows up. The loop also
        // ends when nothing comes for 20 seconds or the process exits, and the check below then
        // prints what was received.
        while (!out.contains("OSTREL_BACKEND_LISTENING") && m_backend.waitForReadyRead(20000))
            out += m_backend.readAllStandardOutput();
        const int at = out.indexOf("OSTREL_BACKEND_LISTENING ");
        QVERIFY2(at >= 0, out.constData());
        // The marker and its blank are 25 characters long, so the address starts there and runs to
        // the end of the line.
        m_base = QString::fromUtf8(out.mid(at + 25).split('\n').first()).trimmed();
    }

    void cleanupTestCase()
    {
        m_backend.terminate();
        m_backend.waitForFinished(5000);
    }

    void twoClientsSeeEachOther()
    {
        Client alice, bob;
        alice.signIn(m_base, u"alice@demo.ostrel.test"_s);
        bob.signIn(m_base, u"bob@demo.ostrel.test"_s);
        // Both sockets must be up before the stores open, as the later checks rely on live events.
        QTRY_VERIFY_WITH_TIMEOUT(alice.realtime->state() == ConnectionState::connected, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bob.realtime->state() == ConnectionState::connected, 10000);

        // A text channel of a server both are members of.
        const ApiResponse servers = awaitTask(alice.api->get(u"/servers"_s));
        QString channelId;
        for (const QJsonValue &server : servers.data[u"servers"_s].toArray()) {
            // Once a channel is found, the remaining servers are passed over without asking for
            // their channels.
            if (!channelId.isEmpty() || !server[u"is_member"_s].toBool())
                continue;
            const ApiResponse tree = awaitTask(alice.api->get(u"/servers/%1/channels"_s.arg(server[u"id"_s].toString())));
            for (const QJsonValue &category : tree.data[u"categories"_s].toArray())
                for (const QJsonValue &channel : category[u"channels"_s].toArray())
                    if (channelId.isEmpty() && channel[u"type"_s].toInt() == 0)
                        channelId = channel[u"id"_s].toString();
        }
        QVERIFY(!channelId.isEmpty());

        alice.open(channelId);
        bob.open(channelId);
        QTRY_COMPARE_WITH_TIMEOUT(alice.store->status(), u"data"_s, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(bob.store->status(), u"data"_s, 10000);
        QTest::qWait(300); // let both joins reach the backend

        const QString text = u"e2e hello from alice"_s;
        alice.store->sendMessage(text);
        QTRY_VERIFY_WITH_TIMEOUT(bob.find(text), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(alice.find(text) && !alice.find(text)->isSending, 10000);
        // Alice holds her message once, whichever of echo and answer came first.
        QCOMPARE(std::count_if(alice.store->messages().cbegin(), alice.store->messages().cend(),
                               [&](const Message &m) { return m.content == text; }), 1);
        // Taken only after isSending has cleared, because a message still being sent has a
        // temporary id that the backend does not know.
        const QString id = alice.find(text)->id;

        awaitTask(alice.store->editMessage(u"e2e edited"_s, id));
        // The awaited call covers only the REST answer to alice; bob learns of the edit through
        // his socket, so his side is polled.
        QTRY_VERIFY_WITH_TIMEOUT(bob.find(u"e2e edited"_s), 10000);

        awaitTask(bob.store->reactTo(u"👍"_s, id));
        QTRY_VERIFY_WITH_TIMEOUT(!alice.find(u"e2e edited"_s)->reactions.isEmpty(), 10000);
        QCOMPARE(alice.find(u"e2e edited"_s)->reactions.first().emoji, u"👍"_s);

        bob.store->sendTyping();
        // The typing mark vanishes again after a short time, so it is checked right after the
        // notice is sent.
        QTRY_COMPARE_WITH_TIMEOUT(alice.store->typingUsers(), QStringList{bob.user.username}, 10000);

        MessageSearch search(*bob.gateway);
        search.setChannelId(channelId);
        search.search(u"e2e edited"_s);
        // Both conditions are needed: hasResults() alone could hold while a request is still
        // running.
        QTRY_VERIFY_WITH_TIMEOUT(search.hasResults() && !search.searching(), 10000);
        QCOMPARE(search.results()->size(), 1);
        QCOMPARE(search.results()->first().id, id);

        awaitTask(alice.store->deleteMessage(id));
        QTRY_VERIFY_WITH_TIMEOUT(!bob.find(u"e2e edited"_s), 10000);
    }
};

QTEST_MAIN(MessagesEndToEndTest)
#include "tst_messages_e2e.moc"

/*
 * Runs the API client against a scripted loopback server and checks both what went over the wire
 * and what became of the stored tokens. Most tests centre on a 401 answer: the client should renew
 * the tokens once, repeat the call with the new access token, and end the session only when the
 * renewal is refused or unusable. Each test installs a script that answers, holds or ignores
 * requests, then awaits the call through `settle`, which turns a thrown failure into a value to
 * inspect. The remaining tests cover encoding, time-outs, cancellation and the wording shown for
 * failures.
 */
#include "core/network/api_client.h"
#include "core/network/friendly_errors.h"
#include "core/platform/key_value_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "scripted_http_server.h"
#include "support/coro_wait.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QtTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <variant>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Outcome = std::variant<ApiResponse, RequestError>;

// Waits for the call and catches only `RequestError`; an exception of another type still passes
// through and fails the test.
Outcome settle(QCoro::Task<ApiResponse> task)
{
    try {
        return awaitTask(std::move(task));
    } catch (const RequestError &error) {
        return error;
    }
}

// For failure messages. The text of an error belongs to the error inside `outcome`, so the pointer
// must not be kept longer than that.
const char *describe(const Outcome &outcome)
{
    return std::holds_alternative<RequestError>(outcome) ? std::get<RequestError>(outcome).what() : "success";
}

// Returns a reference into its argument. Callers pass a temporary from `settle`, so they must copy
// the result into a `RequestError` value; a reference kept past that statement would dangle.
const RequestError &failureOf(const Outcome &outcome)
{
    if (!std::holds_alternative<RequestError>(outcome))
        qFatal("expected the call to fail");
    return std::get<RequestError>(outcome);
}

// Collects every log line while alive, and still passes them on.
class LogCapture {
public:
    // The handler is a plain function pointer without an object, so the lines and the previous
    // handler are static. Only one capture may be alive at a time: a second would clear the lines
    // and save `handle` as its own predecessor, which would then call itself without end.
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    bool has(const QString &line) const { return s_lines.contains(line); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_lines << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A complete renewal answer; both tokens must be present for the renewal to count.
const QByteArray kNewTokens = R"({"access_token":"new-access","refresh_token":"new-refresh"})";

// A client wired to a scripted backend, with tokens in an in-memory credential store.
struct ClientFixture {
    ScriptedHttpServer server;
    MemoryStore preferences;
    // Owned by `tokens`, which wraps this pointer in a `unique_ptr` on the next line. It is kept
    // raw so that tests can look into the store, and it must be declared first because that
    // initializer reads it.
    MemorySecretStore *secrets = new MemorySecretStore;
    TokenStorage tokens{std::unique_ptr<SecretStore>(secrets), preferences};
    int sessionExpiries = 0;
    // Declared last and so destroyed first: it is given `tokens` and a callback that counts in
    // this fixture.
    std::unique_ptr<ApiClient> client;

    explicit ClientFixture(ApiClient::Options options = {})
    {
        // Replaces any base address the caller set, since the port is known only once the server
        // listens. The `/api` part is why tests ask for `/a` but look for `/api/a`.
        options.baseUrl = server.url(u"/api"_s);
        client = std::make_unique<ApiClient>(options, tokens, [this] { ++sessionExpiries; });
    }
    // Stores both tokens. Tests that skip this call start signed out.
    void signIn() { awaitTask(tokens.saveTokens(u"old-access"_s, u"old-refresh"_s)); }
    std::optional<QString> accessToken() { return awaitTask(tokens.getAccessToken()); }
    std::optional<QString> refreshToken() { return awaitTask(tokens.getRefreshToken()); }
};

// A listening socket whose accept queue is full, so that a further connection attempt hangs in
// the handshake as it would towards an unreachable host.
struct SaturatedListener {
    int fd = -1;
    quint16 port = 0;
    // The client sockets that occupy the queue. They have to stay open as long as the listener is
    // in use, as closing one could make room again.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;

    SaturatedListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Passed to `getsockname` as the size of the buffer and overwritten there with the size of
        // the address.
        socklen_t length = sizeof address;
        // The port in `address` is zero, so the system picks a free one, which is read back below.
        // The backlog of 0 keeps the accept queue as short as the system allows, and nothing here
        // ever accepts.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 0) != 0)
            qFatal("cannot open a listening socket");
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        // Fill the queue until a connection no longer completes.
        for (int i = 0; i < 8; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port);
            // A loopback connection completes almost at once while there is room, so 300 ms
            // without success is taken to mean the queue is full. Eight tries bound the setup to
            // about 2.4 s.
            const bool connected = socket->waitForConnected(300);
            // Kept even when it did not connect, so that its attempt is not withdrawn either.
            fillers.push_back(std::move(socket));
            if (!connected)
                return;
        }
        qFatal("the listening socket never filled up");
    }
    ~SaturatedListener() { ::close(fd); }
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in `_data` supplies the rows
// for the slot of the same name without that ending, which reads them with `QFETCH`.
class TestApiClient : public QObject {
    Q_OBJECT

private slots:
    void sendsBearerAndJsonAndNoHeaderWithoutToken()
    {
        ClientFixture f;
        f.server.script = [](const ExchangePtr &x) { x->respond(200, R"({"id":"u1"})"); };

        // Signed out: no header at all, and the body, path and query go out as given.
        const Outcome first = settle(f.client->post(u"/servers"_s, QJsonObject{{u"name"_s, u"C++ & Qt"_s}}));
        QVERIFY(std::holds_alternative<ApiResponse>(first));
        QCOMPARE(std::get<ApiResponse>(first).data.toObject().value(u"id"_s).toString(), u"u1"_s);
        f.signIn();
        settle(f.client->get(u"/users/search"_s, {{u"q"_s, u"c++ & qt"_s}}));

        QCOMPARE(f.server.requests.size(), 2);
        const ScriptedRequest &anonymous = f.server.requests.at(0);
        // The two calls were awaited one after the other, so the order of the recorded requests is
        // fixed.
        QCOMPARE(anonymous.method, QByteArray("POST"));
        QCOMPARE(anonymous.path(), u"/api/servers"_s);
        QVERIFY(!anonymous.hasHeader("Authorization"));
        QCOMPARE(anonymous.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(anonymous.body, QByteArray(R"({"name":"C++ & Qt"})"));

        const ScriptedRequest &signedIn = f.server.requests.at(1);
        QCOMPARE(signedIn.header("Authorization"), QByteArray("Bearer old-access"));
        // Compared with the raw target, because decoding would hide a mistake: a bare `+` could be
        // read as a space and a bare `&` would start a new parameter. Here `c++ & qt` must become
        // `c%2B%2B%20%26%20qt`.
        QCOMPARE(signedIn.target, QByteArray("/api/users/search?q=c%2B%2B%20%26%20qt"));
    }

    // Three calls refused together must cause one renewal, not three: a first wave of three 401
    // answers, one renewal, then three repeats, which makes seven requests in all.
    void concurrent401sShareOneRenewal()
    {
        ClientFixture f;
        f.signIn();
        QList<ExchangePtr> heldRenewals;
        // The renewal is answered only once the client has taken in all three 401 answers, so all
        // three calls are waiting when it ends.
        auto release = [&] {
            // Counts connections closed after an answer. No renewal has been answered before this
            // point, so three closes mean the three 401 answers.
            if (f.server.answeredClosed < 3)
                return;
            for (const ExchangePtr &x : std::as_const(heldRenewals))
                x->respond(200, kNewTokens);
        };
        // Hooked to both events because either may come last: the third close, or the arrival of
        // the renewal request. Running it again later does no harm, since `respond` ignores an
        // exchange that is already answered.
        f.server.onAnsweredClosed = release;
        f.server.script = [&](const ExchangePtr &x) {
            if (x->request.path() == u"/api/auth/refresh") {
                heldRenewals << x;
                release();
            } else if (x->request.header("Authorization") == "Bearer new-access") {
                x->respond(200, R"({"ok":true})");
            } else {
                x->respond(401, R"({"error":"Token expired"})");
            }
        };

        // A QCoro task starts running when it is created, so all three calls are under way before
        // the first is awaited.
        auto a = f.client->get(u"/a"_s);
        auto b = f.client->get(u"/b"_s);
        auto c = f.client->patch(u"/c"_s, QJsonObject{{u"x"_s, 1}});
        const Outcome outcomes[] = {settle(std::move(a)), settle(std::move(b)), settle(std::move(c))};
        for (const Outcome &outcome : outcomes) {
            QVERIFY2(std::holds_alternative<ApiResponse>(outcome), describe(outcome));
            QCOMPARE(std::get<ApiResponse>(outcome).statusCode, 200);
        }

        QCOMPARE(f.server.count(u"/api/auth/refresh"_s), 1);
        const ScriptedRequest renewal = f.server.requestsTo(u"/api/auth/refresh"_s).first();
        // The renewal proves itself with the refresh token in its body, so the expired access
        // token must not be sent along.
        QVERIFY(!renewal.hasHeader("Authorization"));
        QCOMPARE(renewal.body, QByteArray(R"({"refresh_token":"old-refresh"})"));
        for (const QString &path : {u"/api/a"_s, u"/api/b"_s, u"/api/c"_s}) {
            const auto calls = f.server.requestsTo(path);
            QCOMPARE(calls.size(), 2);
            QCOMPARE(calls.at(0).header("Authorization"), QByteArray("Bearer old-access"));
            QCOMPARE(calls.at(1).header("Authorization"), QByteArray("Bearer new-access"));
            // The repeat must carry the original body again, which matters for the PATCH; the two
            // GET calls have none.
            QCOMPARE(calls.at(1).body, calls.at(0).body);
        }
        QCOMPARE(f.accessToken(), u"new-access"_s);
        QCOMPARE(f.refreshToken(), u"new-refresh"_s);
        QCOMPARE(f.sessionExpiries, 0);

        // A call made after the renewal carries the new token from the start.
        settle(f.client->get(u"/d"_s));
        // One request and no second: had the old token been sent, the script would have answered
        // 401 and forced a repeat.
        QCOMPARE(f.server.requestsTo(u"/api/d"_s).size(), 1);
    }

    void renewalOutcome_data()
    {
        // Zero makes the script leave the renewal unanswered, so that the 200 ms
        // `refreshReceiveTimeout` ends it.
        QTest::addColumn<int>("renewalStatus"); // 0: never answered
        QTest::addColumn<QByteArray>("renewalBody");
        QTest::addColumn<bool>("sessionEnds");
        QTest::newRow("refused 401") << 401 << QByteArray(R"({"error":"Invalid refresh token"})") << true;
        QTest::newRow("refused 403") << 403 << QByteArray() << true;
        // A success status is not enough. Without a `refresh_token` the answer cannot carry the
        // session on, so it counts as a refusal.
        QTest::newRow("answer lacks a token") << 200 << QByteArray(R"({"access_token":"a"})") << true;
        // A failing server says nothing about the refresh token, so this row and the next must
        // keep the session.
        QTest::newRow("server error") << 503 << QByteArray() << false;
        QTest::newRow("time-out") << 0 << QByteArray() << false;
    }
    void renewalOutcome()
    {
        QFETCH(int, renewalStatus);
        QFETCH(QByteArray, renewalBody);
        QFETCH(bool, sessionEnds);
        ApiClient::Options options;
        options.refreshReceiveTimeout = 200ms;
        ClientFixture f(options);
        f.signIn();
        f.server.script = [&](const ExchangePtr &x) {
            if (x->request.path() != u"/api/auth/refresh")
                x->respond(401, R"({"error":"Token expired"})");
            else if (renewalStatus != 0)
                x->respond(renewalStatus, renewalBody);
        };

        const RequestError error = failureOf(settle(f.client->get(u"/users/me"_s)));
        // The caller always gets the first failure.
        QCOMPARE(error.statusCode(), 401);
        QCOMPARE(error.path(), u"/api/users/me"_s);
        // One request only: when the renewal fails, the call is not repeated, whatever the reason.
        QCOMPARE(f.server.count(u"/api/users/me"_s), 1);
        QCOMPARE(f.server.count(u"/api/auth/refresh"_s), 1);
        QCOMPARE(f.sessionExpiries, sessionEnds ? 1 : 0);
        if (sessionEnds) {
            QCOMPARE(f.accessToken(), std::nullopt);
            QCOMPARE(f.refreshToken(), std::nullopt);
            QVERIFY(f.secrets->contents().isEmpty());
        } else {
            // Both old tokens stay in place, so a later call still has a refresh token to renew
            // with.
            QCOMPARE(f.accessToken(), u"old-access"_s);
            QCOMPARE(f.refreshToken(), u"old-refresh"_s);
        }
    }

    // The renewal succeeds but the repeat is refused too. The client must hand that 401 to the
    // caller instead of renewing again, which against this server would never end.
    void repeatIsNeverRenewedAgain()
    {
        ClientFixture f;
        f.signIn();
        f.server.script = [](const ExchangePtr &x) {
            if (x->request.path() == u"/api/auth/refresh")
                x->respond(200, kNewTokens);
            else
                x->respond(401, R"({"error":"still no"})");
        };
        const RequestError error = failureOf(settle(f.client->get(u"/users/me"_s)));
        QCOMPARE(error.statusCode(), 401);
        QCOMPARE(error.data().toObject().value(u"error"_s).toString(), u"still no"_s);
        const auto calls = f.server.requestsTo(u"/api/users/me"_s);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(1).header("Authorization"), QByteArray("Bearer new-access"));
        QCOMPARE(f.server.count(u"/api/auth/refresh"_s), 1);
        // The renewal itself worked, so a refused repeat does not end the session.
        QCOMPARE(f.sessionExpiries, 0);
    }

    // Only a call that carried a token has a session to renew or end: a refused sign-in is the
    // wrong password, not an expiry.
    void unauthorizedWithoutRefreshToken_data()
    {
        QTest::addColumn<bool>("hasAccessToken");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sessionEnds");
        QTest::newRow("refused sign-in while signed out") << false << u"/auth/login"_s << false;
        QTest::newRow("signed-out call") << false << u"/users/me"_s << false;
        QTest::newRow("session that lost its refresh token") << true << u"/users/me"_s << true;
    }
    void unauthorizedWithoutRefreshToken()
    {
        QFETCH(bool, hasAccessToken);
        QFETCH(QString, path);
        QFETCH(bool, sessionEnds);
        LogCapture log;
        ClientFixture f;
        // Written straight to the secret store, because `saveTokens` takes both tokens and this
        // row needs an access token without a refresh token.
        if (hasAccessToken)
            awaitTask(f.secrets->write(TokenStorage::accessTokenKey, u"old-access"_s));
        f.server.script = [](const ExchangePtr &x) { x->respond(401, R"({"error":"Invalid email or password"})"); };
        const RequestError error = failureOf(settle(f.client->post(path, QJsonObject{})));
        QCOMPARE(error.statusCode(), 401);
        QCOMPARE(error.data().toObject().value(u"error"_s).toString(), u"Invalid email or password"_s);
        QCOMPARE(f.server.count(u"/api/auth/refresh"_s), 0);
        // Neither a renewal nor a repeat follows, as there is nothing to renew with.
        QCOMPARE(f.server.requests.size(), 1);
        QCOMPARE(f.sessionExpiries, sessionEnds ? 1 : 0);
        QCOMPARE(log.has(u"[Api] the session could not be renewed and has ended"_s), sessionEnds);
        // Holds for all rows: the signed-out ones never had a token, and the ended session had its
        // token removed.
        QCOMPARE(f.accessToken(), std::nullopt);
    }

    // The realtime socket, whose connect was refused, renews through the same single renewal.
    void refusedSocketRenewsThroughTheSharedRenewal()
    {
        ClientFixture f;
        f.signIn();
        QList<ExchangePtr> heldRenewals;
        f.server.script = [&](const ExchangePtr &x) {
            if (x->request.path() == u"/api/auth/refresh")
                heldRenewals << x;
            else if (x->request.header("Authorization") == "Bearer new-access")
                x->respond(200, R"({"ok":true})");
            else
                x->respond(401, R"({"error":"Token expired"})");
        };
        auto call = f.client->get(u"/a"_s);
        // The socket's request must come while a renewal is running, so the test first waits until
        // the one caused by `/a` is held by the script.
        QVERIFY(QTest::qWaitFor([&] { return heldRenewals.size() == 1; }));
        auto socket = f.client->renewAccess(u"old-access"_s);
        // Leaves time for a wrongly started second renewal to reach the server, where the count
        // below would show it.
        QTest::qWait(20);
        heldRenewals.takeFirst()->respond(200, kNewTokens);
        QVERIFY(awaitTask(std::move(socket)));
        QVERIFY(std::holds_alternative<ApiResponse>(settle(std::move(call))));
        QCOMPARE(f.server.count(u"/api/auth/refresh"_s), 1);
        QCOMPARE(f.accessToken(), u"new-access"_s);

        // A token that was already replaced needs no renewal.
        QVERIFY(awaitTask(f.client->renewAccess(u"old-access"_s)));
        // `old-access` is no longer the stored token, so the call reports success without a
        // request and the count stays at one.
        QCOMPARE(f.server.count(u"/api/auth/refresh"_s), 1);

        // A refused refresh token ends the session and says so.
        f.server.script = [](const ExchangePtr &x) { x->respond(401, R"({"error":"Invalid refresh token"})"); };
        // `new-access` is the stored token, so this time a renewal is really sent, and its refusal
        // gives false.
        QVERIFY(!awaitTask(f.client->renewAccess(u"new-access"_s)));
        QCOMPARE(f.sessionExpiries, 1);
        QCOMPARE(f.accessToken(), std::nullopt);
    }

    // Here the refused call is itself aimed at the renewal address. Although both tokens are
    // stored, the client must not answer that 401 with another renewal; the error goes to the
    // caller and the session stays.
    void unauthorizedRenewalCallIsNotRenewed()
    {
        ClientFixture f;
        f.signIn();
        f.server.script = [](const ExchangePtr &x) { x->respond(401); };
        const RequestError error = failureOf(settle(f.client->post(u"/auth/refresh"_s, QJsonObject{})));
        QCOMPARE(error.statusCode(), 401);
        QCOMPARE(f.server.requests.size(), 1);
        QCOMPARE(f.sessionExpiries, 0);
        QCOMPARE(f.accessToken(), u"old-access"_s);
    }

    void failureKinds_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<RequestErrorKind>("kind");
        QTest::newRow("host never accepts") << u"connect"_s << RequestErrorKind::ConnectionTimeout;
        QTest::newRow("server never answers") << u"receive"_s << RequestErrorKind::ReceiveTimeout;
        QTest::newRow("caller gives up") << u"cancel"_s << RequestErrorKind::Cancelled;
        QTest::newRow("nothing listens") << u"refused"_s << RequestErrorKind::ConnectionError;
    }
    void failureKinds()
    {
        QFETCH(QString, situation);
        QFETCH(RequestErrorKind, kind);
        ApiClient::Options options;
        // Only the limit under test is short. The other stays at 60 s, so the kind of failure
        // shows which limit ran out.
        options.connectTimeout = situation == u"connect" ? 200ms : 60s;
        options.receiveTimeout = situation == u"receive" ? 200ms : 60s;
        ClientFixture f(options);
        CancelToken cancel;
        f.server.script = [&](const ExchangePtr &) {
            // Cancels from within the script, when the request has already reached the server, so
            // the call is ended in flight and not before it was sent.
            if (situation == u"cancel")
                cancel.cancel();
        };
        std::unique_ptr<SaturatedListener> listener;
        if (situation == u"connect" || situation == u"refused") {
            ApiClient::Options direct = options;
            quint16 port = 0;
            if (situation == u"connect") {
                listener = std::make_unique<SaturatedListener>();
                port = listener->port;
            } else {
                // Borrows a free port: the probe listens just long enough to learn its number and
                // closes at the end of this block, so the connection is then refused.
                QTcpServer probe;
                probe.listen(QHostAddress::LocalHost);
                port = probe.serverPort();
            }
            direct.baseUrl = QUrl(u"http://127.0.0.1:%1/api"_s.arg(port));
            // Takes the place of the fixture's client, which points at the scripted server. Its
            // expiry callback is empty because no session is involved.
            f.client = std::make_unique<ApiClient>(direct, f.tokens, [] {});
        }

        const RequestError error = failureOf(settle(f.client->get(u"/status"_s, {}, &cancel)));
        QCOMPARE(error.kind(), kind);
        QVERIFY(!error.hasResponse());
        const QString wording = friendlyApiError(std::make_exception_ptr(error), u"fallback"_s);
        // A cancelled call shows the caller's own text, as the connection is not to blame; the
        // other three kinds share one message about reaching the server.
        QCOMPARE(wording, kind == RequestErrorKind::Cancelled
                              ? u"fallback"_s
                              : u"Could not reach the server — check your connection."_s);
    }

    void destroyingTheClientCancelsPendingCalls()
    {
        ClientFixture f;
        // Destroys the client while its request is waiting for an answer. The task outlives the
        // client here, and must end with `Cancelled` instead of hanging.
        f.server.script = [&](const ExchangePtr &) { f.client.reset(); };
        const RequestError error = failureOf(settle(f.client->get(u"/slow"_s)));
        QCOMPARE(error.kind(), RequestErrorKind::Cancelled);
    }
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"

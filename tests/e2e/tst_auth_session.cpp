// The sign-in session against the real reference backend process: how a start with stored tokens
// ends, signing out without the backend, and a session the backend ended behind the client's back.
#include "core/deployment_settings.h"
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/request_error.h"
#include "core/network/session_expiry.h"
#include "core/router/app_router.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/auth/domain/auth_provider.h"
#include "support/coro_wait.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The reference backend on a free loopback port, with its access log kept for counting requests.
class Backend {
public:
    // Starts the process and blocks until it has announced its address, so `url()` is usable as
    // soon as the constructor returns. If the process ends early or stays silent for 30 seconds,
    // the loop stops and `url()` stays empty, which `initTestCase` turns into a failure.
    Backend()
    {
        m_process.setProgram(u"/usr/bin/python3"_s);
        m_process.setArguments({qEnvironmentVariable("OSTREL_SOURCE_DIR") + u"/backend/server.py"_s, u"--host"_s,
                                u"127.0.0.1"_s, u"--port"_s, u"0"_s, u"--data-dir"_s, m_data.path(), u"--demo"_s});
        // Collects the log as it arrives. The lambda runs while an event loop spins or a
        // `waitFor...` call is active, so a test that expects a new entry has to poll with QTRY
        // instead of looking once.
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_log += m_process.readAllStandardError();
        });
        m_process.start();
        while (m_url.isEmpty() && m_process.waitForReadyRead(30000)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("OSTREL_BACKEND_LISTENING "))
                m_url = QUrl(QString::fromUtf8(line.mid(25)));
        }
    }
    ~Backend()
    {
        // The wait makes sure the process has ended before the members go: `m_log`, which the
        // lambda above appends to, and `m_data`, whose folder the backend uses.
        m_process.kill();
        m_process.waitForFinished();
    }

    QUrl url() const { return m_url; }
    // The REST requests the backend has logged so far (paths under /api, in arrival order).
    QStringList apiRequests() const
    {
        QStringList found;
        for (const QByteArray &line : m_log.split('\n')) {
            // The match includes the space before the path, so `at + 1` is where the path starts:
            // `POST /api/auth/login HTTP/1.1` gives `/api/auth/login`. Log lines without such a
            // path are left out.
            const qsizetype at = line.indexOf(" /api/");
            if (at >= 0)
                found << QString::fromUtf8(line.mid(at + 1).split(' ').value(0));
        }
        return found;
    }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    QUrl m_url;
    QByteArray m_log;
};

// A token pair as a test hands it to `Session`. A field is an empty string when the backend's
// answer did not contain that token.
struct Tokens {
    QString access;
    QString refresh;
};

// Posts outside the client under test, so its token renewal and session handling play no part.
// Blocks in a local event loop until the reply finishes. The HTTP status is not looked at: a
// refusal returns its JSON body just as a success does, and a body that is no JSON object gives an
// empty one.
QJsonObject postJson(const QUrl &url, const QJsonObject &body, const QByteArray &bearer = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    QNetworkReply *reply = nam.post(request, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Opens a backend session without any client, which gives a test real tokens to start a `Session`
// with, as if they were left from an earlier run.
Tokens signInDirectly(const Backend &backend, const QString &email)
{
    const QJsonObject answer = postJson(backend.url().resolved(QUrl(u"/api/auth/login"_s)),
                                        {{u"email"_s, email}, {u"password"_s, u"ostrel-demo"_s}});
    return {answer.value(u"access_token"_s).toString(), answer.value(u"refresh_token"_s).toString()};
}

// A loopback port on which nothing listens: connections are refused at once.
QUrl closedPort()
{
    QTcpServer server;
    // No port is given, so the system picks a free one. It has to be read before `close()`, after
    // which `serverPort()` is 0.
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(u"http://127.0.0.1:%1"_s.arg(port));
}

// A fresh state container talking to `backend`, with its tokens in memory.
struct Session {
    MemoryStore preferences;
    std::unique_ptr<AppContainer> container = std::make_unique<AppContainer>(preferences);
    // The constructor hands ownership to the container. This plain pointer stays behind so that
    // tests can look into the store, and must not be deleted or used after the container is gone.
    MemorySecretStore *secrets = new MemorySecretStore;
    QTemporaryDir configDir;

    Session(const QUrl &backend, std::optional<Tokens> stored = std::nullopt)
    {
        // The tokens are written before the container receives the store, so the restore finds
        // them there. Without `stored` the store stays empty, as on a first start.
        if (stored) {
            awaitTask(secrets->write(TokenStorage::accessTokenKey, stored->access));
            awaitTask(secrets->write(TokenStorage::refreshTokenKey, stored->refresh));
        }
        container->provideSecretStore(std::unique_ptr<SecretStore>(secrets));
        const QString file = configDir.filePath(u"deployment.json"_s);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(QJsonObject{{u"backend_url"_s, backend.toString()}}).toJson());
        // Closing flushes the buffered JSON to disk; `load` reads the same file by its path on the
        // next line.
        out.close();
        container->provideDeployment(DeploymentSettings::load({file}));
    }

    AuthNotifier *auth() { return container->auth(); }
    RealtimeManager *realtime() { return container->realtimeManager(); }
    AppRouter *router() { return container->router(); }
    // The restore (and any restore after an expired session) has ended.
    bool settled() { return auth()->status() == AuthNotifier::Status::Data && !container->sessionExpired()->expired(); }
    // Any entry in the store counts, so a sign-out that removed just one of the two tokens would
    // still be noticed.
    bool tokensStored() const { return !secrets->contents().isEmpty(); }
};

} // namespace

// All tests share one backend process, so its log and its users' sessions carry over from test to
// test. Each test builds its own `Session`, which keeps tokens, router and socket separate.
class TestAuthSession : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> m_backend;

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<Backend>();
        QVERIFY2(m_backend->url().isValid() && !m_backend->url().isEmpty(), "the backend did not start");
    }
    void cleanupTestCase() { m_backend.reset(); }

    void startWithoutTokensMakesNoRequest()
    {
        // The shared log may already hold requests, so the check below compares just the entries
        // after this position.
        const qsizetype before = m_backend->apiRequests().size();
        Session s(m_backend->url());
        // Read before the event loop runs again, while the restore is still pending. A later look
        // could find it finished.
        QCOMPARE(s.auth()->status(), AuthNotifier::Status::Loading);
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.auth()->value(), AuthState::signedOut());
        QTRY_COMPARE(s.router()->location(), u"/auth/login"_s);

        // A request of our own after the restore: once the backend has logged it, everything the
        // client sent before it is in the log too.
        postJson(m_backend->url().resolved(QUrl(u"/api/auth/forgot-password"_s)), {{u"email"_s, u"marker@x.test"_s}});
        QTRY_VERIFY(m_backend->apiRequests().contains(u"/api/auth/forgot-password"_s));
        QCOMPARE(m_backend->apiRequests().mid(before), QStringList{u"/api/auth/forgot-password"_s});
        QCOMPARE(s.realtime()->state(), ConnectionState::disconnected);
    }

    void startWithValidTokensSignsInAndConnects()
    {
        // These tokens come from a sign-in the client knows nothing about, so being signed in
        // below can only come from restoring them.
        const Tokens tokens = signInDirectly(*m_backend, u"alice@demo.ostrel.test"_s);
        Session s(m_backend->url(), tokens);
        QTRY_VERIFY(s.settled());
        QVERIFY(s.auth()->isLoggedIn());
        QVERIFY(s.auth()->currentUser());
        QCOMPARE(s.auth()->currentUser()->username, u"alice"_s);
        QCOMPARE(s.auth()->presenceTopic(), u"user:"_s + s.auth()->currentUser()->id);
        QTRY_COMPARE(s.realtime()->state(), ConnectionState::connected);
        QTRY_COMPARE(s.router()->location(), u"/home"_s);
        // The socket's own first connection makes the backend announce the user online on the
        // own topic, which the session takes in.
        QTRY_COMPARE(s.auth()->currentUser()->status, UserStatus::online);
    }

    // The backend answers here and rejects both tokens, so keeping them would be pointless. The
    // next test covers the other case, where no answer comes at all.
    void startWithRefusedTokensClearsThem()
    {
        Session s(m_backend->url(), Tokens{u"forged-access"_s, u"forged-refresh"_s});
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.auth()->value(), AuthState::signedOut());
        QVERIFY(!s.tokensStored());
        QTRY_COMPARE(s.router()->location(), u"/auth/login"_s);
        QCOMPARE(s.realtime()->state(), ConnectionState::disconnected);
    }

    void startWithBackendDownStaysSignedInAndRetries()
    {
        Session s(closedPort(), Tokens{u"some-access"_s, u"some-refresh"_s});
        QTRY_VERIFY(s.settled());
        // A refused connection says nothing about whether the tokens are valid, so the user stays
        // signed in and the tokens are kept. The user itself is `std::nullopt`, because no profile
        // could be fetched; code that reads `currentUser()` has to cope with that.
        QCOMPARE(s.auth()->value(), AuthState::signedIn(std::nullopt));
        QVERIFY(s.tokensStored());
        QTRY_COMPARE(s.realtime()->state(), ConnectionState::reconnecting);
        QTRY_COMPARE(s.router()->location(), u"/home"_s);
    }

    void logoutWhileOfflineSignsOutAndClearsTokens()
    {
        Session s(closedPort(), Tokens{u"some-access"_s, u"some-refresh"_s});
        QTRY_VERIFY(s.settled());
        QVERIFY(s.auth()->isLoggedIn());
        // The backend cannot be told, yet the task has to finish and the local sign-out has to be
        // complete by then. That is why the status, value, tokens and socket are compared at once,
        // and just the route is polled.
        awaitTask(s.auth()->logout());
        QCOMPARE(s.auth()->status(), AuthNotifier::Status::Data);
        QCOMPARE(s.auth()->value(), AuthState::signedOut());
        QVERIFY(!s.tokensStored());
        QCOMPARE(s.realtime()->state(), ConnectionState::disconnected);
        QTRY_COMPARE(s.router()->location(), u"/auth/login"_s);
    }

    void loginThenLogoutEndsTheBackendSession()
    {
        Session s(m_backend->url());
        QTRY_VERIFY(s.settled());
        awaitTask(s.auth()->login(u"bob@demo.ostrel.test"_s, u"ostrel-demo"_s));
        QVERIFY(s.auth()->isLoggedIn());
        QCOMPARE(s.auth()->currentUser()->username, u"bob"_s);
        QVERIFY(s.tokensStored());
        // Copied before the logout empties the store; it is needed afterwards to ask the backend
        // about the old session.
        const QString access = s.secrets->contents().value(TokenStorage::accessTokenKey);
        QTRY_COMPARE(s.realtime()->state(), ConnectionState::connected);

        awaitTask(s.auth()->logout());
        QCOMPARE(s.auth()->value(), AuthState::signedOut());
        QVERIFY(!s.tokensStored());
        QVERIFY(s.auth()->presenceTopic().isEmpty());
        // The backend no longer takes the old access token.
        const QJsonObject answer = postJson(m_backend->url().resolved(QUrl(u"/api/auth/logout"_s)), {}, access.toUtf8());
        // `postJson` drops the status code, so the `error` field in the body is what shows the
        // refusal.
        QVERIFY2(answer.contains(u"error"_s), QJsonDocument(answer).toJson());
    }

    void refusedPasswordIsAnErrorWordedByTheBackend()
    {
        Session s(m_backend->url());
        QTRY_VERIFY(s.settled());
        awaitTask(s.auth()->login(u"alice@demo.ostrel.test"_s, u"wrong-password"_s));
        QCOMPARE(s.auth()->status(), AuthNotifier::Status::Error);
        QVERIFY(!s.auth()->isLoggedIn());
        QVERIFY(!s.auth()->errorMessage().isEmpty());
        // The user never had a session here, so the wording for an expired one would be
        // misleading.
        QVERIFY2(!s.auth()->errorMessage().contains(u"session has expired"_s), qPrintable(s.auth()->errorMessage()));
        // A refused sign-in is no expired session: nothing is renewed or ended, the error stays
        // for the screen to show and the router counts the user as signed out.
        QTest::qWait(100);
        // Checked after the pause, so that an expiry or a restore set off late by the refusal
        // would have had time to show. `settled()` is no help here: it asks for `Data`, while the
        // status has to stay `Error`.
        QVERIFY(!s.container->sessionExpired()->expired());
        QCOMPARE(s.auth()->status(), AuthNotifier::Status::Error);
        QTRY_COMPARE(s.router()->location(), u"/auth/login"_s);
    }

    void sessionEndedByTheBackendReturnsToLogin()
    {
        const Tokens tokens = signInDirectly(*m_backend, u"carol@demo.ostrel.test"_s);
        Session s(m_backend->url(), tokens);
        QTRY_VERIFY(s.settled());
        QVERIFY(s.auth()->isLoggedIn());
        QTRY_COMPARE(s.router()->location(), u"/home"_s);
        // Moves away from the start page, so that the return to login is shown to work from
        // another place in the app.
        s.router()->go(u"/friends"_s);

        // Signed out elsewhere: both tokens stop working, so the next call cannot be renewed.
        postJson(m_backend->url().resolved(QUrl(u"/api/auth/logout"_s)), {}, tokens.access.toUtf8());
        // Set just by a `RequestError` with status 401. A call that succeeds, or fails with
        // another status, leaves it false and fails the check after the block.
        bool refused = false;
        try {
            awaitTask(s.container->apiClient().get(u"/users/me"_s));
        } catch (const RequestError &error) {
            refused = error.statusCode() == 401;
        }
        QVERIFY(refused);
        QTRY_COMPARE(s.router()->location(), u"/auth/login"_s);
        // The route can change before the expiry has been dealt with, so the final state is
        // compared after the session has settled again.
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.auth()->value(), AuthState::signedOut());
        QVERIFY(!s.tokensStored());
        QVERIFY(s.auth()->presenceTopic().isEmpty());
        QTRY_COMPARE(s.realtime()->state(), ConnectionState::disconnected);
    }
};

// Runs the private slots in the order they are declared, between `initTestCase` and
// `cleanupTestCase`. The `.moc` include has to follow because a class with `Q_OBJECT` is defined
// in this source file.
QTEST_MAIN(TestAuthSession)
#include "tst_auth_session.moc"

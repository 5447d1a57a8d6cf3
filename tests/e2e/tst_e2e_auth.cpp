/*
 * Checks token renewal in `ApiClient` and topic access in `RealtimeManager` against a live backend
 * process. `initTestCase` has to run first: it starts the process and leaves the API address in
 * `m_baseUrl`, from which both tests build their clients. The backend runs without the demo
 * community, so each test registers a user of its own and saves the returned tokens itself before
 * it makes signed calls. Storage is in memory and local to each test; the process and its data
 * folder are what they share.
 */
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/socket_address.h"
#include "core/platform/network_reachability.h"
#include "core/platform/key_value_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "support/coro_wait.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The client core against the real reference backend, with access tokens that live two seconds.
class TestE2eAuth : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QProcess m_backend;
    // Ends in `/api`, so request paths are given without it, as in `/users/me`. The socket test
    // has to take it off again.
    QUrl m_baseUrl;

private slots:
    void initTestCase()
    {
        const QString server = qEnvironmentVariable("OSTREL_SOURCE_DIR") + u"/backend/server.py"_s;
        // A missing script skips the tests instead of failing them; a script that is there but
        // does not come up is a failure further down.
        if (!QFileInfo::exists(server))
            QSKIP(qPrintable(u"The reference backend is missing (no "_s + server + u"); nothing to test against."_s));
        QVERIFY(m_data.isValid());
        m_backend.setProcessChannelMode(QProcess::SeparateChannels);
        m_backend.start(u"/usr/bin/python3"_s, {server, u"--host"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s,
                                                 u"--data-dir"_s, m_data.path(), u"--access-ttl"_s, u"2"_s});
        QVERIFY2(m_backend.waitForStarted(), qPrintable(m_backend.errorString()));
        // Each read drains the pipe and the line may come in pieces, so the polled condition
        // appends to this buffer. Evaluating it again therefore loses nothing.
        QByteArray output;
        QTRY_VERIFY2_WITH_TIMEOUT((output += m_backend.readAllStandardOutput()).contains('\n')
                                      || m_backend.state() == QProcess::NotRunning,
                                  "waiting for the backend to listen", 30000);
        const QByteArray marker = "OSTREL_BACKEND_LISTENING ";
        const qsizetype at = output.indexOf(marker);
        // Reached when the process ended or its first output was something else; the error output
        // is added to show the reason.
        if (at < 0)
            QFAIL(qPrintable(u"The backend did not start: "_s + QString::fromUtf8(output + m_backend.readAllStandardError())));
        const QByteArray line = output.mid(at + marker.size()).split('\n').first().trimmed();
        m_baseUrl = QUrl(QString::fromUtf8(line) + u"/api"_s);
    }

    void sessionSurvivesAccessTokenExpiry()
    {
        MemoryStore preferences;
        auto *secrets = new MemorySecretStore;
        TokenStorage tokens(std::unique_ptr<SecretStore>(secrets), preferences);
        // Counts how often the client reports the session as lost. A successful renewal must leave
        // it at 0.
        int expiries = 0;
        ApiClient::Options options;
        options.baseUrl = m_baseUrl;
        ApiClient api(options, tokens, [&expiries] { ++expiries; });

        const ApiResponse registered = awaitTask(api.post(
            u"/auth/register"_s,
            QJsonObject{{u"email"_s, u"renewal@example.com"_s}, {u"username"_s, u"renewal_user"_s},
                        {u"password"_s, u"correct horse battery"_s}}));
        const QJsonObject answer = registered.data.toObject();
        QCOMPARE(answer.value(u"user"_s).toObject().value(u"username"_s).toString(), u"renewal_user"_s);
        awaitTask(tokens.saveTokens(answer.value(u"access_token"_s).toString(),
                                    answer.value(u"refresh_token"_s).toString()));
        // Kept to show later that both tokens were replaced.
        const QString firstAccess = *awaitTask(tokens.getAccessToken());
        const QString firstRefresh = *awaitTask(tokens.getRefreshToken());

        const ApiResponse me = awaitTask(api.get(u"/users/me"_s));
        QCOMPARE(me.data.toObject().value(u"email"_s).toString(), u"renewal@example.com"_s);

        // Let the access token run out.
        QTest::qWait(3000);

        // Three calls at once: the backend rotates refresh tokens and ends the whole session when
        // one comes back, so they only all succeed when exactly one renewal was made.
        auto a = api.get(u"/users/me"_s);
        auto b = api.get(u"/users/me"_s);
        auto c = api.get(u"/users/me"_s);
        // Pointers, because the elements of an initializer list are const and the tasks themselves
        // could not be moved out of it.
        for (auto *task : {&a, &b, &c}) {
            const ApiResponse again = awaitTask(std::move(*task));
            QCOMPARE(again.data.toObject().value(u"username"_s).toString(), u"renewal_user"_s);
        }
        QCOMPARE(expiries, 0);
        QVERIFY(*awaitTask(tokens.getAccessToken()) != firstAccess);
        QVERIFY(*awaitTask(tokens.getRefreshToken()) != firstRefresh);

        // A session the backend has ended cannot be renewed: the client signs out.
        awaitTask(api.post(u"/auth/logout"_s));
        // Longer than the two seconds an access token lives, so the next call cannot get by on the
        // current token and depends on a renewal.
        QTest::qWait(3000);
        try {
            awaitTask(api.get(u"/users/me"_s));
            QFAIL("a signed-out session still answered");
        } catch (const RequestError &error) {
            QCOMPARE(error.statusCode(), 401);
        }
        // Exactly one report for the failed renewal, and the useless tokens are gone from the
        // store.
        QCOMPARE(expiries, 1);
        QVERIFY(!awaitTask(tokens.hasTokens()));
    }

    // The socket with a real access token: the own user topic joins and carries the own presence,
    // another user's topic is refused.
    void socketJoinsOwnUserTopic()
    {
        MemoryStore preferences;
        TokenStorage tokens(std::make_unique<MemorySecretStore>(), preferences);
        ApiClient::Options options;
        options.baseUrl = m_baseUrl;
        ApiClient api(options, tokens, [] {});
        const QJsonObject answer = awaitTask(api.post(
            u"/auth/register"_s,
            QJsonObject{{u"email"_s, u"socket@example.com"_s}, {u"username"_s, u"socket_user"_s},
                        {u"password"_s, u"correct horse battery"_s}})).data.toObject();
        const QString access = answer.value(u"access_token"_s).toString();
        const QString userId = answer.value(u"user"_s).toObject().value(u"id"_s).toString();
        awaitTask(tokens.saveTokens(access, answer.value(u"refresh_token"_s).toString()));

        QString httpBase = m_baseUrl.toString();
        httpBase.chop(4); // "/api"
        // The lambda holds a copy of the registration token, which is short-lived, so the
        // connection is made without any wait in between.
        RealtimeManager socket(websocketBaseFor(httpBase), [access] { return access; });
        QList<RealtimeFrame> own;
        QList<RealtimeFrame> foreign;
        // Handlers are in place before the topics are joined and the socket connects, so no early
        // frame is missed.
        auto stopOwn = socket.subscribe(u"user:"_s + userId, [&own](const RealtimeFrame &f) { own << f; });
        auto stopForeign = socket.subscribe(u"user:someone-else"_s, [&foreign](const RealtimeFrame &f) { foreign << f; });
        socket.joinTopic(u"user:"_s + userId);
        socket.joinTopic(u"user:someone-else"_s);
        socket.connect();
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), RealtimeManager::ConnectionState::connected, 10000);

        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(foreign.cbegin(), foreign.cend(),
                                             [](const RealtimeFrame &f) { return f.event == u"join_error"_s; }),
                                 10000);
        // Setting the own status is announced on the own topic, which proves the join went through.
        awaitTask(api.patch(u"/users/me"_s, QJsonObject{{u"status"_s, 3}}));
        // Searches every frame received so far, because other presence frames may come before the
        // one the patch causes.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(own.cbegin(), own.cend(),
                                             [](const RealtimeFrame &f) {
                                                 // `toInt()` gives 0 for a missing field, so a frame
                                                 // without `manual_status` cannot match the 3 sent
                                                 // above.
                                                 return f.event == u"presence_update"_s
                                                     && f.payload.value(u"manual_status"_s).toInt() == 3;
                                             }),
                                 10000);
        // The handlers write to `own` and `foreign`, which are declared after `socket` and so
        // destroyed before it. Ending the subscriptions first keeps a late frame from reaching a
        // list that is gone.
        stopOwn();
        stopForeign();
        socket.disconnect();
    }

    void cleanupTestCase()
    {
        // Asks the backend to end by itself and kills it after ten seconds. Nothing is done when
        // it was not started or has already ended.
        if (m_backend.state() != QProcess::NotRunning) {
            m_backend.terminate();
            if (!m_backend.waitForFinished(10000))
                m_backend.kill();
        }
    }
};

QTEST_GUILESS_MAIN(TestE2eAuth)
#include "tst_e2e_auth.moc"

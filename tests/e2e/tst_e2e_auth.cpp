#include "core/network/api_client.h"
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
    QUrl m_baseUrl;

private slots:
    void initTestCase()
    {
        const QString server = qEnvironmentVariable("OSTREL_SOURCE_DIR") + u"/backend/server.py"_s;
        if (!QFileInfo::exists(server))
            QSKIP(qPrintable(u"The reference backend is missing (no "_s + server + u"); nothing to test against."_s));
        QVERIFY(m_data.isValid());
        m_backend.setProcessChannelMode(QProcess::SeparateChannels);
        m_backend.start(u"/usr/bin/python3"_s, {server, u"--host"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s,
                                                 u"--data-dir"_s, m_data.path(), u"--access-ttl"_s, u"2"_s});
        QVERIFY2(m_backend.waitForStarted(), qPrintable(m_backend.errorString()));
        QByteArray output;
        QTRY_VERIFY2_WITH_TIMEOUT((output += m_backend.readAllStandardOutput()).contains('\n')
                                      || m_backend.state() == QProcess::NotRunning,
                                  "waiting for the backend to listen", 30000);
        const QByteArray marker = "OSTREL_BACKEND_LISTENING ";
        const qsizetype at = output.indexOf(marker);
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
        for (auto *task : {&a, &b, &c}) {
            const ApiResponse again = awaitTask(std::move(*task));
            QCOMPARE(again.data.toObject().value(u"username"_s).toString(), u"renewal_user"_s);
        }
        QCOMPARE(expiries, 0);
        QVERIFY(*awaitTask(tokens.getAccessToken()) != firstAccess);
        QVERIFY(*awaitTask(tokens.getRefreshToken()) != firstRefresh);

        // A session the backend has ended cannot be renewed: the client signs out.
        awaitTask(api.post(u"/auth/logout"_s));
        QTest::qWait(3000);
        try {
            awaitTask(api.get(u"/users/me"_s));
            QFAIL("a signed-out session still answered");
        } catch (const RequestError &error) {
            QCOMPARE(error.statusCode(), 401);
        }
        QCOMPARE(expiries, 1);
        QVERIFY(!awaitTask(tokens.hasTokens()));
    }

    void cleanupTestCase()
    {
        if (m_backend.state() != QProcess::NotRunning) {
            m_backend.terminate();
            if (!m_backend.waitForFinished(10000))
                m_backend.kill();
        }
    }
};

QTEST_GUILESS_MAIN(TestE2eAuth)
#include "tst_e2e_auth.moc"

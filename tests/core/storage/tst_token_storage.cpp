#include "core/platform/key_value_store.h"
#include "core/storage/keychain_secret_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "support/coro_wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kAccess = TokenStorage::accessTokenKey;
const QString kRefresh = TokenStorage::refreshTokenKey;

bool secretServiceRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(u"org.freedesktop.secrets"_s).value();
}

} // namespace

class TestTokenStorage : public QObject {
    Q_OBJECT

    QProcess m_keyring;
    QTemporaryDir m_keyringHome;

private slots:
    void legacyTokensMoveToTheCredentialStore()
    {
        MemoryStore preferences;
        preferences.setValue(kAccess, u"legacy-access"_s);
        preferences.setValue(kRefresh, u"legacy-refresh"_s);
        preferences.setValue(u"theme_mode"_s, u"dark"_s);
        auto *secrets = new MemorySecretStore;
        TokenStorage tokens(std::unique_ptr<SecretStore>(secrets), preferences);

        QVERIFY(awaitTask(tokens.hasTokens()));
        QCOMPARE(awaitTask(tokens.getAccessToken()), u"legacy-access"_s);
        QCOMPARE(awaitTask(tokens.getRefreshToken()), u"legacy-refresh"_s);
        QCOMPARE(secrets->contents().value(kAccess), u"legacy-access"_s);
        QCOMPARE(secrets->contents().value(kRefresh), u"legacy-refresh"_s);
        QVERIFY(!preferences.value(kAccess));
        QVERIFY(!preferences.value(kRefresh));
        QCOMPARE(preferences.getString(u"theme_mode"_s), u"dark"_s);
    }

    void staleLegacyCopyIsDroppedAndTheStoreWins()
    {
        MemoryStore preferences;
        preferences.setValue(kAccess, u"stale-access"_s);
        auto secrets = std::make_unique<MemorySecretStore>();
        awaitTask(secrets->write(kAccess, u"current-access"_s));
        TokenStorage tokens(std::move(secrets), preferences);

        QCOMPARE(awaitTask(tokens.getAccessToken()), u"current-access"_s);
        QVERIFY(!preferences.value(kAccess));
    }

    void unavailableStoreKeepsLegacyTokensInPlace()
    {
        MemoryStore preferences;
        preferences.setValue(kAccess, u"legacy-access"_s);
        preferences.setValue(kRefresh, u"legacy-refresh"_s);
        auto *secrets = new MemorySecretStore;
        TokenStorage tokens(std::unique_ptr<SecretStore>(secrets), preferences);
        secrets->setFailing(true);

        // Unreadable store: signed out for now, nothing lost.
        QVERIFY(!awaitTask(tokens.hasTokens()));
        QCOMPARE(preferences.getString(kAccess), u"legacy-access"_s);

        // Once it answers again the move happens.
        secrets->setFailing(false);
        QCOMPARE(awaitTask(tokens.getAccessToken()), u"legacy-access"_s);
        QVERIFY(!preferences.value(kAccess));
        QVERIFY(!preferences.value(kRefresh));
    }

    void saveDuringTheMoveIsNotOverwritten()
    {
        MemoryStore preferences;
        preferences.setValue(kAccess, u"legacy-access"_s);
        preferences.setValue(kRefresh, u"legacy-refresh"_s);
        auto *secrets = new MemorySecretStore;
        TokenStorage tokens(std::unique_ptr<SecretStore>(secrets), preferences);

        auto reading = tokens.getAccessToken();
        awaitTask(tokens.saveTokens(u"fresh-access"_s, u"fresh-refresh"_s));
        QCOMPARE(awaitTask(std::move(reading)), u"legacy-access"_s);
        QCOMPARE(awaitTask(tokens.getAccessToken()), u"fresh-access"_s);
        QCOMPARE(secrets->contents().value(kAccess), u"fresh-access"_s);
        QCOMPARE(secrets->contents().value(kRefresh), u"fresh-refresh"_s);
        QVERIFY(!preferences.value(kAccess));
    }

    void clearForgetsEvenWhenTheStoreFails()
    {
        MemoryStore preferences;
        auto *secrets = new MemorySecretStore;
        TokenStorage tokens(std::unique_ptr<SecretStore>(secrets), preferences);
        awaitTask(tokens.saveTokens(u"a"_s, u"r"_s));
        secrets->setFailing(true);
        QVERIFY_THROWS_EXCEPTION(SecretStoreError, awaitTask(tokens.clearTokens()));
        QVERIFY(!awaitTask(tokens.hasTokens()));
        QCOMPARE(awaitTask(tokens.getRefreshToken()), std::nullopt);
    }

    // Against the real Secret Service: the test session's own gnome-keyring when none runs yet.
    void keychainRoundTripAndMove()
    {
        if (!secretServiceRunning()) {
            if (!QDBusConnection::sessionBus().isConnected())
                QFAIL("No D-Bus session bus: run the tests inside dbus-run-session (see README).");
            QVERIFY(m_keyringHome.isValid());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // A private keyring folder, so the password below opens a keyring of its own.
            env.insert(u"XDG_DATA_HOME"_s, m_keyringHome.path());
            m_keyring.setProcessEnvironment(env);
            m_keyring.start(u"gnome-keyring-daemon"_s, {u"--unlock"_s, u"--components=secrets"_s, u"--foreground"_s});
            if (!m_keyring.waitForStarted())
                QFAIL(qPrintable(u"gnome-keyring-daemon could not be started: "_s + m_keyring.errorString()));
            m_keyring.write("ostrel-test-keyring");
            m_keyring.closeWriteChannel();
            QTRY_VERIFY2_WITH_TIMEOUT(secretServiceRunning() || m_keyring.state() == QProcess::NotRunning,
                                      "waiting for gnome-keyring-daemon", 20000);
            if (!secretServiceRunning())
                QFAIL(qPrintable(u"gnome-keyring-daemon did not provide the Secret Service: "_s
                                 + QString::fromLocal8Bit(m_keyring.readAllStandardError())));
        }

        const QString service = u"OstrelTest-%1"_s.arg(QCoreApplication::applicationPid());
        KeychainSecretStore direct(service);
        MemoryStore preferences;
        preferences.setValue(kAccess, u"legacy-access"_s);
        preferences.setValue(kRefresh, u"legacy-refresh"_s);
        {
            TokenStorage tokens(std::make_unique<KeychainSecretStore>(service), preferences);
            QCOMPARE(awaitTask(tokens.getAccessToken()), u"legacy-access"_s);
            QVERIFY(!preferences.value(kAccess));
            QVERIFY(!preferences.value(kRefresh));
        }
        // A fresh reader finds them in the keyring.
        QCOMPARE(awaitTask(direct.read(kAccess)), u"legacy-access"_s);
        QCOMPARE(awaitTask(direct.read(kRefresh)), u"legacy-refresh"_s);

        TokenStorage tokens(std::make_unique<KeychainSecretStore>(service), preferences);
        awaitTask(tokens.saveTokens(u"next-access"_s, u"next-refresh"_s));
        QCOMPARE(awaitTask(direct.read(kAccess)), u"next-access"_s);
        awaitTask(tokens.clearTokens());
        QCOMPARE(awaitTask(direct.read(kAccess)), std::nullopt);
        QCOMPARE(awaitTask(direct.read(kRefresh)), std::nullopt);
        // Removing what is not there is no failure.
        awaitTask(direct.remove(kAccess));
    }

    void cleanupTestCase()
    {
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.terminate();
            m_keyring.waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestTokenStorage)
#include "tst_token_storage.moc"

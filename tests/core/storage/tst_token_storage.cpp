/*
 * Checks where TokenStorage keeps the access and refresh tokens through saves, reads, sign-out and
 * restarts, using in-memory stores, a file store and the real Secret Service. A restart is played
 * by destroying one TokenStorage and building another over the same backing stores, so those are
 * declared outside the inner scopes. Some tests switch MemorySecretStore to failing and back to
 * steer tokens between credential store, fallback file and old copies in the preferences. The test
 * bodies are synchronous: awaitTask runs a coroutine to its end and yields its result or rethrows
 * its exception.
 */
#include "core/platform/key_value_store.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/keychain_secret_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "support/coro_wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The same key names the token in the preferences, the credential store and the file, so one
// constant serves for looking into each of them.
const QString kAccess = TokenStorage::accessTokenKey;
const QString kRefresh = TokenStorage::refreshTokenKey;

// Asks the session bus whether the service name has an owner at this moment; the question does not
// start the service. The connection is tested first because interface() has nothing to offer on a
// closed bus.
bool secretServiceRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(u"org.freedesktop.secrets"_s).value();
}

// For a file that belongs to the current user Qt reports the Owner and the User flags together, so
// both pairs are needed for an exact comparison with QFile::permissions().
QFile::Permissions ownerOnly()
{
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
}

// The mask cuts off the file type, so a regular file with 0100600 gives 0600. A failed stat gives
// -1, which equals no mode, so a missing file fails the comparison.
int modeOf(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// A credential store that can be switched off and on, shared by the storages of several "runs".
class SharedSecretStore final : public SecretStore {
public:
    // A TokenStorage owns and destroys its wrapper, while the contents and the failing switch live
    // on in the inner store. That store must outlive each wrapper, as it is held by reference.
    explicit SharedSecretStore(MemorySecretStore &inner) : m_inner(inner) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { return m_inner.read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override { return m_inner.write(std::move(key), std::move(value)); }
    QCoro::Task<> remove(QString key) override { return m_inner.remove(std::move(key)); }

private:
    MemorySecretStore &m_inner;
};

} // namespace

class TestTokenStorage : public QObject {
    Q_OBJECT

    QProcess m_keyring;
    // Goes away with the test object, after cleanupTestCase has ended the daemon that keeps its
    // keyring here.
    QTemporaryDir m_keyringHome;

private slots:
    // Without a credential store the session goes to a file only the user can read, survives a
    // restart, and moves into the credential store as soon as that answers again.
    void unavailableCredentialStoreFallsBackToAPrivateFile()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // The Ostrel folder does not exist yet, so the first save has to create it as well.
        const QString path = config.filePath(u"Ostrel/session-tokens.json"_s);
        MemorySecretStore keychain;
        keychain.setFailing(true);
        MemoryStore preferences;
        // Captures by reference, so setFailing() on the keychain also reaches a storage that is
        // already built.
        auto storage = [&] {
            return std::make_unique<TokenStorage>(std::make_unique<SharedSecretStore>(keychain), preferences,
                                                  std::make_unique<FileSecretStore>(path));
        };

        {
            auto tokens = storage();
            // Has to listen before the first call, since a signal emitted earlier would not be
            // counted.
            QSignalSpy fellBack(tokens.get(), &TokenStorage::fellBack);
            QVERIFY(!awaitTask(tokens->hasTokens()));
            awaitTask(tokens->saveTokens(u"a1"_s, u"r1"_s)); // signing in
            QCOMPARE(awaitTask(tokens->getAccessToken()), u"a1"_s);
            QVERIFY(tokens->usesFallback());
            QCOMPARE(fellBack.count(), 1);
            // The text carried by the signal must not contain the token.
            QVERIFY(!fellBack.first().at(0).toString().contains(u"a1"_s));
            QCOMPARE(modeOf(path), 0600);
            awaitTask(tokens->saveTokens(u"a2"_s, u"r2"_s)); // a renewal is not announced again
            QCOMPARE(fellBack.count(), 1);
        }
        // The fallback is the file alone: after two saves without a credential store, nothing has
        // gone to the preferences.
        QVERIFY(preferences.all().isEmpty());

        {
            // The next start, still without a credential store: still signed in.
            auto tokens = storage();
            // Getting a2 and not a1 shows that the second save replaced the first in the file.
            QCOMPARE(awaitTask(tokens->getAccessToken()), u"a2"_s);
            QCOMPARE(awaitTask(tokens->getRefreshToken()), u"r2"_s);
            QVERIFY(tokens->usesFallback());
            // The credential store comes back before the next renewal: the tokens move into it.
            keychain.setFailing(false);
            // The file still holds a2 at this point. It has to go once a3 is in the keychain, or a
            // later start could bring the older token back.
            awaitTask(tokens->saveTokens(u"a3"_s, u"r3"_s));
            QVERIFY(!tokens->usesFallback());
            QCOMPARE(keychain.contents().value(kAccess), u"a3"_s);
            QVERIFY(!QFile::exists(path));
        }

        // A file left by an earlier run moves into the credential store at start.
        keychain.setFailing(true);
        {
            auto tokens = storage();
            awaitTask(tokens->saveTokens(u"a4"_s, u"r4"_s));
            QVERIFY(QFile::exists(path));
        }
        keychain.setFailing(false);
        {
            auto tokens = storage();
            // The keychain still holds a3 from the block before, so a4 shows that the file's newer
            // tokens win over what the credential store already has.
            QCOMPARE(awaitTask(tokens->getAccessToken()), u"a4"_s);
            QCOMPARE(keychain.contents().value(kAccess), u"a4"_s);
            QCOMPARE(keychain.contents().value(kRefresh), u"r4"_s);
            QVERIFY(!QFile::exists(path));
            QVERIFY(!tokens->usesFallback());
        }

        // Signing out while on the file empties it even though the credential store is away.
        keychain.setFailing(true);
        {
            auto tokens = storage();
            awaitTask(tokens->saveTokens(u"a5"_s, u"r5"_s));
            // Must not throw although the keychain is failing; an exception from awaitTask would
            // fail the test here.
            awaitTask(tokens->clearTokens());
            QVERIFY(!QFile::exists(path));
        }
    }

    // The file is never readable by others, not even for a moment: it is created that way, and a
    // left-over temporary file with wider permissions is narrowed before anything is written.
    void tokenFileIsOwnerOnly()
    {
        QTemporaryDir config;
        const QString path = config.filePath(u"session-tokens.json"_s);
        // The suffix has to match the temporary name used by the store, or the leftover would
        // survive and the later check that it is gone would fail.
        QFile stale(path + u".tmp"_s);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QVERIFY(stale.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // A mask of 0 takes no permission bits away, so the 0600 below has to come from the store.
        // Under a mask of 077 even a file requested with 0666 would end up as 0600. The mask
        // applies to the whole process, so the old one is put back after the write.
        const mode_t previous = ::umask(0);
        FileSecretStore store(path);
        awaitTask(store.write(kAccess, u"secret"_s));
        ::umask(previous);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(QFile::permissions(path), ownerOnly());
        QVERIFY(!QFile::exists(path + u".tmp"_s));
        QCOMPARE(awaitTask(store.read(kAccess)), u"secret"_s);
        // Removing the last key deletes the file and does not leave an empty one behind.
        awaitTask(store.remove(kAccess));
        QVERIFY(!QFile::exists(path));
    }

    // Tokens found in the preferences are copied to the credential store and then dropped there,
    // while unrelated settings such as theme_mode stay.
    void legacyTokensMoveToTheCredentialStore()
    {
        MemoryStore preferences;
        preferences.setValue(kAccess, u"legacy-access"_s);
        preferences.setValue(kRefresh, u"legacy-refresh"_s);
        preferences.setValue(u"theme_mode"_s, u"dark"_s);
        // The raw pointer is kept for looking inside; the storage owns the object, so it is valid
        // as long as tokens lives.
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

    // When both places have an access token, the credential store's one is returned and the copy
    // in the preferences is deleted without being moved.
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
        // Switched after construction but before the first read, so the first attempt at the move
        // meets a failing store.
        secrets->setFailing(true);

        // Unreadable store: signed out for now, nothing lost.
        QVERIFY(!awaitTask(tokens.hasTokens()));
        QCOMPARE(preferences.getString(kAccess), u"legacy-access"_s);

        // Once it answers again the move happens.
        secrets->setFailing(false);
        // The failed attempt must not count as done: the same storage object tries the move again
        // on this read.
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

        // A QCoro task starts running when it is called, so the read and its move are under way
        // before saveTokens begins.
        auto reading = tokens.getAccessToken();
        awaitTask(tokens.saveTokens(u"fresh-access"_s, u"fresh-refresh"_s));
        // The read began before the save and may still answer with the old token. What counts is
        // that the move does not write that token over the fresh one afterwards.
        QCOMPARE(awaitTask(std::move(reading)), u"legacy-access"_s);
        QCOMPARE(awaitTask(tokens.getAccessToken()), u"fresh-access"_s);
        QCOMPARE(secrets->contents().value(kAccess), u"fresh-access"_s);
        QCOMPARE(secrets->contents().value(kRefresh), u"fresh-refresh"_s);
        QVERIFY(!preferences.value(kAccess));
    }

    // No fallback file is given here, so the store's error reaches the caller. The storage must
    // still report itself signed out, even though the store could not be emptied.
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
            // With --unlock the daemon reads the password from standard input, and --foreground
            // keeps it from detaching, so m_keyring stays tied to the process that has to be
            // stopped later.
            m_keyring.start(u"gnome-keyring-daemon"_s, {u"--unlock"_s, u"--components=secrets"_s, u"--foreground"_s});
            if (!m_keyring.waitForStarted())
                QFAIL(qPrintable(u"gnome-keyring-daemon could not be started: "_s + m_keyring.errorString()));
            m_keyring.write("ostrel-test-keyring");
            // The end of input tells the daemon that the password is complete.
            m_keyring.closeWriteChannel();
            // Also stops waiting when the daemon exits early, so a failed start does not cost the
            // full 20 seconds; the check below tells the two outcomes apart.
            QTRY_VERIFY2_WITH_TIMEOUT(secretServiceRunning() || m_keyring.state() == QProcess::NotRunning,
                                      "waiting for gnome-keyring-daemon", 20000);
            if (!secretServiceRunning())
                QFAIL(qPrintable(u"gnome-keyring-daemon did not provide the Secret Service: "_s
                                 + QString::fromLocal8Bit(m_keyring.readAllStandardError())));
        }

        // The process id keeps the entries apart from those of the application and of other test
        // runs, as the keyring may be the user's own.
        const QString service = u"OstrelTest-%1"_s.arg(QCoreApplication::applicationPid());
        // Reads the keyring under the same service name but past TokenStorage, so a value cached
        // there cannot hide a missing write.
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
        // Besides being tested, this takes the entries out of a keyring that may outlive the test.
        awaitTask(tokens.clearTokens());
        QCOMPARE(awaitTask(direct.read(kAccess)), std::nullopt);
        QCOMPARE(awaitTask(direct.read(kRefresh)), std::nullopt);
        // Removing what is not there is no failure.
        awaitTask(direct.remove(kAccess));
    }

    // Qt Test calls this by its name after the last test, even when one has failed. If a Secret
    // Service was already running, m_keyring was not started and nothing is stopped.
    void cleanupTestCase()
    {
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.terminate();
            m_keyring.waitForFinished();
        }
    }
};

// D-Bus and the coroutines need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestTokenStorage)
#include "tst_token_storage.moc"

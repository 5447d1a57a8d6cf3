// The signed-in session against the real reference backend where it used to break: a socket whose
// access token expired while the backend was away, and a machine without a credential store.
#include "core/deployment_settings.h"
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/platform/key_value_store.h"
#include "core/state/app_container.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/auth/domain/auth_provider.h"
#include "shared/widgets/app_overlay.h"
#include "support/coro_wait.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"ostrel-demo"_s;

// The reference backend with the demo community; it can be stopped and started again on the same
// port with the same data, as a restarted server would be.
class RestartableBackend {
public:
    // The extra arguments are kept and passed on every start, so a setting such as the token
    // lifetime also holds after a restart.
    explicit RestartableBackend(QStringList extraArguments = {})
        : m_extra(std::move(extraArguments))
    {
    }
    // Stops the process before the members go, so the temporary data folder is not removed while
    // the backend still uses it.
    ~RestartableBackend() { stop(); }

    // Starts the server and blocks until it announces its address. Returns false if the output
    // read up to the first line break lacks the marker, which also covers a process that fails to
    // start or exits early.
    bool start()
    {
        // Port 0 on the first start lets the system choose a free port. Later starts take the port
        // from the URL announced before, so clients holding that URL can reconnect.
        const quint16 port = m_url.isEmpty() ? 0 : quint16(m_url.port());
        m_process.setProgram(u"/usr/bin/python3"_s);
        m_process.setArguments(QStringList{qEnvironmentVariable("OSTREL_SOURCE_DIR") + u"/backend/server.py"_s,
                                           u"--host"_s, u"127.0.0.1"_s, u"--port"_s, QString::number(port),
                                           u"--data-dir"_s, m_data.path(), u"--demo"_s}
                               + m_extra);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        QByteArray out;
        // The 30 seconds apply to each wait for output, not to the loop as a whole. A chunk may
        // end in mid-line, so chunks are gathered until a line break arrives.
        while (!out.contains('\n') && m_process.waitForReadyRead(30000))
            out += m_process.readAllStandardOutput();
        const QByteArray marker = "OSTREL_BACKEND_LISTENING ";
        const qsizetype at = out.indexOf(marker);
        if (at < 0)
            return false;
        // Keeps what stands between the marker and the end of its line; trimmed() also drops a
        // trailing carriage return.
        m_url = QUrl(QString::fromUtf8(out.mid(at + marker.size()).split('\n').first().trimmed()));
        return true;
    }
    // Returns only when the process has ended, so that a following start() can bind the same port.
    // m_url and m_data are left alone, because the restart depends on both.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // Five seconds for an orderly exit, then a kill. The last wait collects the killed process
        // and returns at once if it had already finished.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QUrl url() const { return m_url; }

private:
    QStringList m_extra;
    QTemporaryDir m_data;
    QProcess m_process;
    QUrl m_url;
};

// Sends one blocking request outside the client under test. Any method other than "GET" is sent as
// POST. The HTTP status is not looked at: an error body comes back like any other JSON, and a body
// that is not JSON becomes an empty array, so lookups by key then give empty strings.
QJsonValue call(const QByteArray &method, const QUrl &url, const QJsonObject &body = {}, const QString &bearer = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    QNetworkReply *reply = method == "GET" ? nam.get(request) : nam.post(request, QJsonDocument(body).toJson());
    // The nested loop keeps delivering events in this thread, so the sockets and timers of a
    // running container go on working during the call.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // deleteLater() only schedules the deletion, so the reply can still be read on the next line.
    reply->deleteLater();
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Logs in separately from the container and gets a new token on each call. If the login is
// refused, the result is an empty string.
QString accessTokenOf(const QUrl &backend, const QString &user)
{
    const QJsonValue answer = call("POST", backend.resolved(QUrl(u"/api/auth/login"_s)),
                                   {{u"email"_s, user + u"@demo.ostrel.test"_s}, {u"password"_s, kPassword}});
    return answer[u"access_token"_s].toString();
}

// The first text channel of the first server `bearer`'s user belongs to.
QString firstChannelId(const QUrl &backend, const QString &bearer)
{
    // Missing keys and indexes give undefined values rather than errors, so a user without servers
    // ends up with an empty id, which the caller has to check.
    const QJsonValue servers = call("GET", backend.resolved(QUrl(u"/api/servers"_s)), {}, bearer);
    const QString serverId = servers[u"servers"_s][0][u"id"_s].toString();
    const QJsonValue tree = call("GET", backend.resolved(QUrl(u"/api/servers/%1/channels"_s.arg(serverId))), {}, bearer);
    for (const QJsonValue &category : tree[u"categories"_s].toArray())
        for (const QJsonValue &channel : category[u"channels"_s].toArray())
            if (channel[u"type"_s].toString() == u"text"_s)
                return channel[u"id"_s].toString();
    return {};
}

// Goes through a real deployment file, so the settings are parsed from disk. The file name is
// fixed: a second call with the same folder overwrites the first file.
DeploymentSettings deploymentFor(const QUrl &backend, const QTemporaryDir &dir)
{
    const QString file = dir.filePath(u"deployment.json"_s);
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(QJsonDocument(QJsonObject{{u"backend_url"_s, backend.toString()}}).toJson());
    out.close();
    return DeploymentSettings::load({file});
}

// Collects every log line while alive, and still passes them on.
class LogCapture {
public:
    // A Qt message handler is a plain function without an object, so the state is static and only
    // one capture may be alive at a time. Each new capture starts with an empty list.
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    const QStringList &lines() const { return s_lines; }
    // Counts lines that contain the text, not occurrences: a line that has it twice counts once.
    int countContaining(const QString &part) const
    {
        return int(std::count_if(s_lines.begin(), s_lines.end(), [&](const QString &l) { return l.contains(part); }));
    }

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

// Gives the permission bits alone. A regular file readable and writable by its owner has mode
// 0100600, and masking with 0777 leaves 0600. If stat fails the result is -1, which matches no
// permission value.
int modeOf(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Runs in a child process on a session bus of its own on which no Secret Service exists (nor can
// be started), with its configuration folder in XDG_CONFIG_HOME.
class WithoutCredentialStore : public QObject {
    Q_OBJECT

private slots:
    void signInRestartAndStaySignedIn()
    {
        const QUrl backend(qEnvironmentVariable("OSTREL_E2E_BACKEND"));
        QTemporaryDir deploymentDir;
        LogCapture log;
        OverlayHost overlay;
        // Lives outside both blocks below, so its count runs across the simulated restart. In each
        // recorded signal, argument 0 is the text and argument 1 the kind.
        QSignalSpy toasts(&overlay, &OverlayHost::toastRequested);
        const QString preferencesPath = JsonFileStore::defaultPath();
        const QString tokenPath = FileSecretStore::defaultPath();
        // Checked before any store is opened: if the path lay outside the child's own
        // configuration folder, the test would work on the real preferences of whoever runs it.
        QVERIFY2(preferencesPath.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")), qPrintable(preferencesPath));

        QString access;
        QString refresh;
        {
            // The block stands for one run of the application. At its end the container is
            // destroyed first and then the store it refers to, so the second block can rely only
            // on what reached the disk.
            JsonFileStore preferences(preferencesPath);
            AppContainer container(preferences);
            container.provideDeployment(deploymentFor(backend, deploymentDir));
            AuthNotifier *auth = container.auth();
            QTRY_COMPARE_WITH_TIMEOUT(auth->status(), AuthNotifier::Status::Data, 20000);
            QVERIFY(!auth->isLoggedIn());
            awaitTask(auth->login(u"alice@demo.ostrel.test"_s, kPassword));
            QVERIFY2(auth->isLoggedIn(), qPrintable(auth->errorMessage()));
            access = awaitTask(container.tokenStorage().getAccessToken()).value_or(QString());
            refresh = awaitTask(container.tokenStorage().getRefreshToken()).value_or(QString());
            // Both values are searched for in the logs and the preference file at the end, and an
            // empty string would be found in every one of them.
            QVERIFY(!access.isEmpty() && !refresh.isEmpty());
            QVERIFY(container.tokenStorage().usesFallback());
            QCOMPARE(modeOf(tokenPath), 0600);
            // Polled because the toast may come after login has finished. This passes as soon as
            // one has arrived; a surplus one would show up in the count taken in the second block.
            QTRY_COMPARE(toasts.count(), 1);
            QCOMPARE(toasts.first().at(1).toInt(), int(ToastKind::Info));
            QVERIFY(toasts.first().at(0).toString().contains(u"keychain is unavailable"_s));
            QCOMPARE(log.countContaining(u"[Tokens] the credential store is unavailable"_s), 1);
        }

        // The next start reads the same configuration folder.
        {
            JsonFileStore preferences(preferencesPath);
            AppContainer container(preferences);
            container.provideDeployment(deploymentFor(backend, deploymentDir));
            AuthNotifier *auth = container.auth();
            // Waits for both conditions, since being logged in and having the user loaded are
            // asked separately and the next line dereferences the user.
            QTRY_VERIFY_WITH_TIMEOUT(auth->isLoggedIn() && auth->currentUser(), 20000);
            QCOMPARE(auth->currentUser()->username, u"alice"_s);
            QCOMPARE(modeOf(tokenPath), 0600);
            // Restoring a session already kept in the file is no news: no second toast.
            QTest::qWait(100);
            QCOMPARE(toasts.count(), 1);
        }

        QFile preferencesFile(preferencesPath);
        const QByteArray stored = preferencesFile.open(QIODevice::ReadOnly) ? preferencesFile.readAll() : QByteArray();
        QVERIFY(!stored.contains(access.toUtf8()) && !stored.contains(refresh.toUtf8()));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(access) && !line.contains(refresh), qPrintable(u"a token was logged: "_s + line));
    }
};

} // namespace

// Two scenarios with different needs. The first runs in this process with an in-memory secret
// store; the second needs a session bus of its own, so it starts this same executable again and
// judges it by its exit code.
class TestSessionResilience : public QObject {
    Q_OBJECT

private slots:
    // The access token expires while the backend restarts: the socket's reconnect is refused,
    // renews the token and is connected again within seconds, and live events flow again.
    void socketRecoversAfterTokenExpiryAndBackendRestart()
    {
        // Access tokens live five seconds here, so expiry can be reached by simply waiting.
        RestartableBackend backend({u"--access-ttl"_s, u"5"_s});
        QVERIFY(backend.start());
        MemoryStore preferences;
        AppContainer container(preferences);
        // Keeps the test away from the machine's real credential store. The secret store and the
        // deployment are both provided before auth() is first asked for.
        container.provideSecretStore(std::make_unique<MemorySecretStore>());
        QTemporaryDir deploymentDir;
        container.provideDeployment(deploymentFor(backend.url(), deploymentDir));
        AuthNotifier *auth = container.auth();
        QTRY_COMPARE_WITH_TIMEOUT(auth->status(), AuthNotifier::Status::Data, 20000);
        awaitTask(auth->login(u"alice@demo.ostrel.test"_s, kPassword));
        QVERIFY2(auth->isLoggedIn(), qPrintable(auth->errorMessage()));
        RealtimeManager *socket = container.realtimeManager();
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), ConnectionState::connected, 10000);

        const QString bob = accessTokenOf(backend.url(), u"bob"_s);
        const QString channelId = firstChannelId(backend.url(), bob);
        QVERIFY(!channelId.isEmpty());
        const QString topic = u"channel:"_s + channelId;
        QStringList received;
        socket->joinTopic(topic);
        // The handler captures received by reference, so it is removed below while the list still
        // exists.
        const auto unsubscribe = socket->subscribe(topic, [&](const RealtimeFrame &frame) {
            if (frame.event == u"new_message"_s)
                received << frame.payload[u"content"_s].toString();
        });
        // Remembered so that the check after the reconnect can prove the token was really
        // replaced, not just that the socket came back.
        const QString firstAccess = awaitTask(container.tokenStorage().getAccessToken()).value_or(QString());

        // 6000 ms against a lifetime of 5 s leaves a margin of one second.
        QTest::qWait(6000); // past the access token's life
        backend.stop();
        // The drop must be seen before the backend returns. Otherwise the next wait for connected
        // could pass on the old state without any reconnect.
        QTRY_VERIFY_WITH_TIMEOUT(socket->state() != ConnectionState::connected, 10000);
        QVERIFY(backend.start());

        // The back-off is at most a few seconds by now; the refused connect must not add more.
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), ConnectionState::connected, 15000);
        QVERIFY(awaitTask(container.tokenStorage().getAccessToken()).value_or(QString()) != firstAccess);
        QVERIFY(auth->isLoggedIn());

        // Another user writes: the message arrives live.
        QTest::qWait(300); // the rejoin reaches the backend
        // Bob's first token has expired by now as well, so he logs in again.
        const QString bobNow = accessTokenOf(backend.url(), u"bob"_s);
        const QJsonValue posted = call("POST", backend.url().resolved(QUrl(u"/api/channels/%1/messages"_s.arg(channelId))),
                                       {{u"content"_s, u"back online"_s}}, bobNow);
        // Only an accepted message has a string id. On failure the backend's answer is printed,
        // which tells a refused post apart from a lost live event.
        QVERIFY2(posted[u"id"_s].isString(), QJsonDocument(posted.toObject()).toJson().constData());
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(u"back online"_s), 5000);
        unsubscribe();
        socket->leaveTopic(topic);
    }

    // A machine without any Secret Service: signing in works, survives a restart, and the tokens
    // sit in an owner-only file, never in the logs nor the preference file.
    void signInWithoutCredentialStore()
    {
        RestartableBackend backend;
        QVERIFY(backend.start());
        QTemporaryDir home;
        QTemporaryDir busDir;
        // A session bus that knows no services at all, so none can be started on demand.
        const QString busConfig = busDir.filePath(u"session.conf"_s);
        QFile config(busConfig);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The new folder gives the child an empty configuration that its two simulated runs share,
        // and the backend's URL travels through the environment.
        env.insert(u"XDG_CONFIG_HOME"_s, home.path());
        env.insert(u"OSTREL_E2E_BACKEND"_s, backend.url().toString());
        child.setProcessEnvironment(env);
        // With both streams merged, the child's whole test log can be shown if it fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this executable on a private bus. The flag comes last because main() looks for it
        // only in the last argument.
        child.start(u"dbus-run-session"_s, {u"--config-file"_s, busConfig, u"--"_s,
                                            QCoreApplication::applicationFilePath(), u"--without-credential-store"_s});
        // Leaves room for the child's two sign-in waits of up to 20 seconds each. It also fails if
        // dbus-run-session could not be started.
        QVERIFY2(child.waitForFinished(90000), "the child did not finish");
        const QByteArray output = child.readAll();
        // qExec returns the number of failed tests, main() returns that value and dbus-run-session
        // passes it on, so 0 means that the child's checks passed.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // In the child only the program name is handed to qExec, because QtTest would reject the flag
    // as an unknown option.
    if (argc > 1 && qstrcmp(argv[argc - 1], "--without-credential-store") == 0) {
        WithoutCredentialStore child;
        return QTest::qExec(&child, 1, argv);
    }
    TestSessionResilience test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_session_resilience_e2e.moc"

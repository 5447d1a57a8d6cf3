// The updater against a scripted web server: reading the appcast, downloading, checking size and
// signature, deleting a file that fails either, and starting only a file that passes.
#include "core/network/scripted_http_server.h"
#include "core/update/installer_launcher_io.h"
#include "core/update/installer_verification.h"
#include "core/update/update_dialog_state.h"
#include "core/update/update_module.h"
#include "core/update/update_service.h"
#include "support/coro_wait.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sodium.h>
#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

// A fresh Ed25519 key pair for each instance, so two instances never accept each other's
// signatures. The buffers get their full size up front because libsodium writes into them through
// raw pointers.
struct Keys {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    Keys()
    {
        // Has to come before the key pair is made. A negative result means failure; 1 only means
        // that the library was already initialised, which happens as soon as a second Keys is
        // created.
        if (sodium_init() < 0)
            qFatal("libsodium");
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }
    QString publicBase64() const { return QString::fromLatin1(publicKey.toBase64()); }
    // Makes a detached signature over the whole content and returns it as Base64, the form in
    // which UpdateInfo carries it.
    QString sign(const QByteArray &content) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        // The null pointer skips the signature length, which is fixed at crypto_sign_BYTES for a
        // detached signature.
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(content.constData()), content.size(),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return QString::fromLatin1(signature.toBase64());
    }
};

// Puts a Windows entry with version 9.0.0 in front of the given enclosure. A check for Linux that
// ignored the platform would pick that entry and report 9.0.0, so the rows expecting no update
// would fail.
QString appcastWith(const QString &linuxEnclosure)
{
    return u"<rss><channel><item>"
           "<enclosure url=\"https://example.com/Ostrel-Setup-9.exe\" sparkle:os=\"windows\" sparkle:version=\"9.0.0\"/>"_s
           + linuxEnclosure + u"</item></channel></rss>"_s;
}

// Serves `files` by path; anything else is 404.
void serve(ScriptedHttpServer &server, const QHash<QString, QByteArray> &files)
{
    // The table is captured by value, since callers pass a temporary that is gone before the first
    // request arrives.
    server.script = [files](const ExchangePtr &x) {
        const QString path = x->request.path();
        if (files.contains(path))
            x->respond(200, files.value(path));
        else
            x->respond(404, "missing");
    };
}

} // namespace

// UpdateService does the network part, and UpdateDialogState runs the steps it is given: choose a
// path, download, verify, launch, quit. The tests replace single steps to force one outcome at a
// time. QtTest runs all functions on one object, so they share one key pair.
class TestUpdateFlow : public QObject {
    Q_OBJECT

    Keys keys;

private slots:
    void check_data()
    {
        QTest::addColumn<QString>("enclosure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("version"); // empty: no update

        // Has the running version 1.14.0 to beat, which check passes in itself so that the rows do
        // not depend on the version of the build.
        QTest::newRow("newer Linux installer")
            << u"<enclosure url=\"https://example.com/a.run\" sparkle:os=\"linux\" sparkle:version=\"1.14.1\" length=\"3\"/>"_s
            << 200 << u"1.14.1"_s;
        QTest::newRow("same version")
            << u"<enclosure url=\"https://example.com/a.run\" sparkle:os=\"linux\" sparkle:version=\"1.14.0\"/>"_s << 200
            << QString();
        QTest::newRow("only other platforms") << QString() << 200 << QString();
        QTest::newRow("appcast missing") << QString() << 404 << QString();
    }
    void check()
    {
        QFETCH(QString, enclosure);
        QFETCH(int, status);
        QFETCH(QString, version);
        ScriptedHttpServer server;
        const QByteArray body = appcastWith(enclosure).toUtf8();
        // Any other path gets a 404, so asking for the wrong address cannot pass as a successful
        // check.
        server.script = [&](const ExchangePtr &x) {
            x->respond(x->request.path() == u"/downloads/appcast.xml"_s ? status : 404, body);
        };
        UpdateService service(server.url(u"/downloads/appcast.xml"_s), u"linux"_s, u"1.14.0"_s);
        // A missing appcast and one without a matching entry both end in no update. The warning
        // tells them apart, because QtTest fails a test whose announced message never comes.
        if (status != 200)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Update\\] check failed: "_s));
        const auto info = awaitTask(service.checkForUpdate());
        QCOMPARE(info ? info->version : QString(), version);
        // Exactly one request: a failed check is not repeated by itself.
        QCOMPARE(server.count(u"/downloads/appcast.xml"_s), 1);
    }

    // An appcast over plain http to another machine is not even asked for.
    void refusesPlainRemoteAppcast()
    {
        // No server is needed here. The warning must say that the address was refused, which a
        // mere connection failure would not satisfy.
        UpdateService service(QUrl(u"http://updates.example.com/downloads/appcast.xml"_s), u"linux"_s, u"1.0"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Update\\] check failed: refusing"_s));
        QVERIFY(!awaitTask(service.checkForUpdate()));
    }

    // Each row breaks one thing, named by fault, and install reads that name to decide what to
    // spoil. The file may stay only if it passed verification, even when it then fails to start.
    void install_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error"); // empty: installed
        QTest::addColumn<bool>("fileKept");

        QTest::newRow("signed and sized") << QString() << QString() << true;
        // A length of 0 means that the feed gave none; the size check is then left out and the
        // signature alone decides.
        QTest::newRow("no length given, signed") << u"no-length"_s << QString() << true;
        QTest::newRow("tampered file") << u"tampered"_s << UpdateDialogState::kNotVerified << false;
        QTest::newRow("wrong length") << u"length"_s << UpdateDialogState::kNotVerified << false;
        QTest::newRow("no signature") << u"unsigned"_s << UpdateDialogState::kNotVerified << false;
        QTest::newRow("signed by another key") << u"other-key"_s << UpdateDialogState::kNotVerified << false;
        QTest::newRow("no key configured") << u"no-key"_s << UpdateDialogState::kNotVerified << false;
        QTest::newRow("download fails") << u"404"_s << UpdateDialogState::kDownloadFailed << false;
        QTest::newRow("installer does not start") << u"no-start"_s << UpdateDialogState::kLaunchFailed << true;
    }
    void install()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(bool, fileKept);

        QTemporaryDir dir;
        // 26 bytes repeated 300 times make 7800 bytes.
        const QByteArray installer = QByteArray("#!/bin/sh\necho installing\n").repeated(300);
        // The replacement has the same number of letters, so the size still matches and only the
        // signature can expose the change.
        const QByteArray served = fault == u"tampered"_s ? QByteArray(installer).replace("installing", "INSTALLING") : installer;
        ScriptedHttpServer server;
        serve(server, {{u"/dl/Ostrel-Setup-1.15.0.run"_s, served}});

        UpdateInfo info;
        info.version = u"1.15.0"_s;
        info.url = server.url(fault == u"404"_s ? u"/dl/gone.run"_s : u"/dl/Ostrel-Setup-1.15.0.run"_s).toString();
        // The wrong length is one byte too many, 7801 instead of 7800, while the signature stays
        // valid. This shows that the size is checked in its own right.
        info.length = fault == u"no-length"_s ? 0 : installer.size() + (fault == u"length"_s ? 1 : 0);
        // The right bytes signed by a key pair made on the spot: a valid signature, but not under
        // the public key that verify uses.
        if (fault == u"other-key"_s)
            info.signature = Keys().sign(installer);
        else if (fault != u"unsigned"_s)
            info.signature = keys.sign(installer);
        const QString key = fault == u"no-key"_s ? QString() : keys.publicBase64();

        // Only download is used, so the service gets no appcast address.
        UpdateService service(QUrl(), u"linux"_s);
        QStringList launched;
        int quits = 0;
        QString savedAt;
        UpdateSteps steps;
        steps.os = u"linux"_s;
        // Keeps the proposed file name but moves it into the temporary folder, and remembers the
        // path for the checks below.
        steps.savePath = [&](const QString &name) {
            savedAt = dir.filePath(name);
            return std::optional(savedAt);
        };
        steps.download = [&](UpdateInfo i, QString p, QPointer<CancelToken> c, std::function<void(qint64, qint64)> f) {
            return service.download(std::move(i), std::move(p), c, std::move(f));
        };
        steps.verify = [&](const QString &path, const UpdateInfo &i) {
            // What is checked is what the launcher would start: the file on disk.
            return installerVerificationError(path, i, key);
        };
        // Records the call instead of starting anything. Returning false is how a launcher reports
        // that the installer did not start.
        steps.launch = [&](const QString &path, const QStringList &args) {
            launched << path << args;
            return fault != u"no-start"_s;
        };
        steps.quit = [&] { ++quits; };

        UpdateDialogState state(info, steps);
        QList<double> progress;
        // Collects each progress value shown on the way, since only the last one could be read
        // after the update has ended. Progress is optional, and changes without it are skipped.
        connect(&state, &UpdateDialogState::changed, this, [&] {
            if (state.progress())
                progress << *state.progress();
        });
        // Failed downloads and failed verifications log a warning. The launch failure is left out
        // because announcing a message that does not come would fail the test.
        if (!error.isEmpty() && error != UpdateDialogState::kLaunchFailed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Update\\] "_s));
        // Runs the event loop until the whole chain of steps has ended; the results below are
        // final from here on.
        awaitTask(state.update());

        // The name is built from the version and the platform, not from the download address, so
        // it is the same for the row that asks for gone.run.
        QCOMPARE(savedAt, dir.filePath(u"Ostrel-Setup-1.15.0.run"_s));
        QCOMPARE(QFile::exists(savedAt), fileKept);
        // A started installer leaves the dialog busy until the application quits.
        QCOMPARE(state.isBusy(), error.isEmpty());
        QVERIFY(!progress.isEmpty());
        // The bar starts at 0 before any data arrives, so this holds for the failed download too.
        QCOMPARE(progress.first(), 0.0);
        if (error.isEmpty()) {
            // The path stands alone: the feed gave no arguments and Linux has no default ones.
            QCOMPARE(launched, QStringList{savedAt});
            QCOMPARE(quits, 1);
            QCOMPARE(progress.last(), 1.0);
            QCOMPARE(state.errorText(), QString());
            QFile file(savedAt);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), installer);
        } else {
            QCOMPARE(state.phase(), u"failed"_s);
            QCOMPARE(state.errorText(), error);
            // The application may quit only after the installer has started; otherwise the user
            // would lose the dialog with the error.
            QCOMPARE(quits, 0);
            // A launch that fails was tried once, with the verified file. For the other errors the
            // launcher must not have been called at all.
            if (error == UpdateDialogState::kLaunchFailed)
                QCOMPARE(launched, QStringList{savedAt});
            else
                QVERIFY2(launched.isEmpty(), qPrintable(launched.join(u' ')));
        }
    }

    // The feed's progress total stands in when the server gives none; with neither, the bar stays
    // at 0 %.
    void progressTotals_data()
    {
        // Each row reports 50 bytes received and varies the two possible totals.
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("reportedTotal");
        QTest::addColumn<QString>("percent");

        QTest::newRow("server total") << qint64(0) << qint64(200) << u"25%"_s;
        // 50 of 300 is 16.67 %, rounded to 17 %. The -1 is the server's way of giving no total.
        QTest::newRow("feed length stands in") << qint64(300) << qint64(-1) << u"17%"_s;
        QTest::newRow("neither: stays at 0") << qint64(0) << qint64(-1) << u"0%"_s;
        // 50 of 10 would be 500 %; the display stops at 100 %.
        QTest::newRow("more than the total is full") << qint64(10) << qint64(0) << u"100%"_s;
    }
    void progressTotals()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, reportedTotal);
        QFETCH(QString, percent);
        UpdateInfo info;
        info.version = u"2"_s;
        info.length = length;
        // Verify, launch and quit stay unset because the download throws before their turn comes.
        UpdateSteps steps;
        steps.savePath = [](const QString &n) { return std::optional(u"/nonexistent/"_s + n); };
        QPointer<CancelToken> running;
        // Reports progress at once and then waits a moment. A QCoro task runs up to its first
        // suspension when it is called, so the progress is already in place when update returns,
        // and the pause lets the test look at the dialog in mid-download.
        steps.download = [&](UpdateInfo, QString, QPointer<CancelToken> c, std::function<void(qint64, qint64)> f)
            -> QCoro::Task<QString> {
            running = c;
            f(50, reportedTotal);
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw std::runtime_error("stop here");
        };
        UpdateDialogState state(info, steps);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Update\\] download failed"_s));
        // The task has to be kept and awaited below; the exception is thrown only after the checks
        // in between.
        auto task = state.update();
        QCOMPARE(state.phase(), u"downloading"_s);
        QCOMPARE(state.percentText(), percent);
        awaitTask(std::move(task));
        QCOMPARE(state.phase(), u"failed"_s);
    }

    void headline_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("headline");
        QTest::newRow("no size") << qint64(0) << u"Ostrel 1.15.0"_s;
        // A megabyte is 1024 * 1024 bytes here: 44354765 / 1048576 = 42.3. Dividing by a million
        // would give 44.4.
        QTest::newRow("megabytes, one decimal") << qint64(44354765) << u"Ostrel 1.15.0 · 42.3 MB"_s;
        // 1000 bytes are about 0.001 MB. A known size is shown even if it rounds to zero; only a
        // length of 0 drops that part.
        QTest::newRow("small") << qint64(1000) << u"Ostrel 1.15.0 · 0.0 MB"_s;
    }
    void headline()
    {
        QFETCH(qint64, length);
        QFETCH(QString, headline);
        UpdateInfo info;
        info.version = u"1.15.0"_s;
        info.length = length;
        // No steps are needed, since the headline comes from the update information alone.
        QCOMPARE(UpdateDialogState(info, {}).headline(), headline);
    }

    // Cancelling stops the download, removes the partial file and, with the dialog closed, shows
    // nothing; nothing is started.
    void cancelWhileDownloading()
    {
        QTemporaryDir dir;
        ScriptedHttpServer server;
        // The request stays open, so the download can end only by being cancelled.
        server.script = [](const ExchangePtr &) {}; // never answers
        UpdateInfo info;
        info.version = u"1.15.0"_s;
        info.url = server.url(u"/slow.run"_s).toString();
        info.signature = keys.sign("x");
        UpdateService service(QUrl(), u"linux"_s);
        bool launched = false;
        UpdateSteps steps;
        steps.savePath = [&](const QString &n) { return std::optional(dir.filePath(n)); };
        steps.download = [&](UpdateInfo i, QString p, QPointer<CancelToken> c, std::function<void(qint64, qint64)> f) {
            return service.download(std::move(i), std::move(p), c, std::move(f));
        };
        // Accepts everything, so that if nothing is launched, the cancelling is the reason and not
        // a failed verification.
        steps.verify = [](const QString &, const UpdateInfo &) { return std::optional<QString>(); };
        steps.launch = [&](const QString &, const QStringList &) { return launched = true; };
        UpdateDialogState state(info, steps);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Update\\] download failed"_s));
        auto task = state.update();
        // Waits until the request has reached the server. Closing earlier would test a download
        // that had not yet begun.
        QVERIFY(QTest::qWaitFor([&] { return server.requests.size() == 1; }));
        // Closing the dialog is what cancels the download; the task still has to be awaited so
        // that its cleanup is done before the checks.
        state.dialogClosed();
        awaitTask(std::move(task));
        QVERIFY(!launched);
        QVERIFY(!QFile::exists(dir.filePath(u"Ostrel-Setup-1.15.0.run"_s)));
        // The log gets its warning, but a cancelled download leaves no error text.
        QCOMPARE(state.errorText(), QString());
        QVERIFY(!state.isBusy());
    }

    // The real launcher: the downloaded file arrives without the executable bit, and the feed's
    // arguments reach it one by one.
    void launcherStartsTheFile()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(u"Ostrel-Setup-1.15.0.run"_s);
        const QString record = dir.filePath(u"ran.txt"_s);
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script writes each argument in brackets, which makes the boundaries between them
        // visible. It fills a .part file and then renames it, so the record appears only when
        // complete and the wait below cannot read half of it.
        file.write("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + record.toUtf8() + ".part\"\nmv \""
                   + record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n");
        // Flushes the script and releases it; Linux refuses to execute a file that is still open
        // for writing.
        file.close();
        // Makes sure of the starting point: the launcher itself has to add the executable bit, or
        // the script could not run.
        QVERIFY(!(QFile::permissions(script) & QFileDevice::ExeOwner));
        UpdateInfo info;
        // The two blanks must not produce an empty argument, which would show up as [] in the
        // record.
        info.installerArguments = u"--quiet  --to here"_s;
        QVERIFY(launchInstaller(script, installerArgumentsFor(info, u"linux"_s)));
        // The launcher does not wait for the installer to finish, so the result has to be polled
        // for.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
        QFile ran(record);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(ran.readAll(), QByteArray("[--quiet]\n[--to]\n[here]\n"));
        QVERIFY(!launchInstaller(dir.filePath(u"missing.run"_s), {}));
    }

    // The limit is half an hour and has to be exceeded: 30 minutes is still too early, 31 is
    // enough.
    void focusRecheck_data()
    {
        QTest::addColumn<int>("minutesAgo"); // -1: never checked
        QTest::addColumn<bool>("check");
        QTest::newRow("never checked") << -1 << true;
        QTest::newRow("a minute ago") << 1 << false;
        QTest::newRow("exactly half an hour") << 30 << false;
        QTest::newRow("31 minutes ago") << 31 << true;
    }
    void focusRecheck()
    {
        QFETCH(int, minutesAgo);
        QFETCH(bool, check);
        // The same moment serves for both times, so the row with exactly 30 minutes is exactly
        // 1800 seconds and cannot drift over the limit.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::optional<QDateTime> last = minutesAgo < 0 ? std::nullopt : std::optional(now.addSecs(-60 * minutesAgo));
        QCOMPARE(UpdateModule::shouldCheckOnFocus(last, now), check);
    }

    // A background check while the update dialog shows asks nothing; after it closed, the next
    // one asks again and offers the update again.
    void oneDialogAtATime()
    {
        ScriptedHttpServer server;
        // Names the platform the test runs on, because the module takes no platform from the test.
        // Version 99.0 is far above the running one, so there is an update to offer.
        const QByteArray feed = appcastWith(
            u"<enclosure url=\"https://example.com/a.run\" sparkle:os=\"%1\" sparkle:version=\"99.0\"/>"_s
                .arg(updateOsName()))
                                    .toUtf8();
        server.script = [&](const ExchangePtr &x) { x->respond(200, feed); };
        UpdateModule::Config config;
        config.appcastUrl = server.url(u"/downloads/appcast.xml"_s);
        UpdateModule module(config);
        QList<UpdateDialogState *> offered;
        // The module only asks for a dialog. The list stands in for the window and counts the
        // offers.
        connect(&module, &UpdateModule::dialogRequested, this, [&](UpdateDialogState *s) { offered << s; });

        awaitTask(module.checkInBackground());
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered.first()->version(), u"99.0"_s);
        QVERIFY(module.isDialogShowing());
        QVERIFY(module.lastCheck().has_value());

        awaitTask(module.checkInBackground());
        // Still one request: the second check ends before it reaches the network.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(offered.size(), 1);

        // The module has to be told that the dialog is gone, or it would hold back further checks.
        // From here on the test looks only at the number of offers and no longer uses the first
        // pointer.
        module.dialogClosed(offered.first());
        QVERIFY(!module.isDialogShowing());
        awaitTask(module.checkInBackground());
        QCOMPARE(server.requests.size(), 2);
        QCOMPARE(offered.size(), 2);
    }

    void savePathIsInTheTemporaryFolder()
    {
        QCOMPARE(installerSavePath(u"Ostrel-Setup-2.run"_s), std::optional(QDir::tempPath() + u"/Ostrel-Setup-2.run"_s));
    }
};

// Runs with a QCoreApplication, which supplies the event loop for the server, the timers and the
// awaited tasks without needing a display.
QTEST_GUILESS_MAIN(TestUpdateFlow)
#include "tst_update_flow.moc"

// The in-app updater against the reference backend's appcast: a newer, signed Linux installer is
// found, downloaded with progress, verified, started (a stand-in installer that records its
// arguments) and the application asked to quit; the same installer altered on the way is deleted
// and never started.
#include "backend_process.h"
#include "core/network/scripted_http_server.h"
#include "core/update/update_info.h"
#include "core/update/update_module.h"
#include "support/coro_wait.h"

#include <QTemporaryDir>
#include <sodium.h>

using namespace Qt::StringLiterals;

// Both rows take the same path and differ only in the bytes the file server hands out, so a
// different outcome comes from the signature check and not from the feed or the download.
class TestUpdateE2e : public QObject {
    Q_OBJECT

private slots:
    // QtTest finds this by its name, the test's name plus "_data", and runs update() once for each
    // row.
    void update_data()
    {
        QTest::addColumn<bool>("tampered");
        QTest::newRow("signed installer runs") << false;
        QTest::newRow("altered installer is refused") << true;
    }
    void update()
    {
        QFETCH(bool, tampered);
        // sodium_init gives 0 the first time, 1 if it was already initialised, as in the second
        // row, and -1 on failure.
        QVERIFY(sodium_init() >= 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);

        QTemporaryDir work;
        const QString marker = work.filePath(u"installer-ran.txt"_s);
        // The stand-in installer: writes down that it ran, and with what.
        QByteArray installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.toUtf8() + "'\n";
        // Adds 2000 lines of 10 bytes, 20000 bytes in all. That is about 0.02 MB, which is why the
        // headline checked below reads "0.0 MB".
        installer += QByteArray("# padding\n").repeated(2000);
        unsigned char sig[crypto_sign_BYTES];
        // Signs the original bytes before any tampering, so the signature in the feed is genuine
        // in both rows.
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(installer.constData()),
                             installer.size(), sk);
        const QString signature = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(sig), sizeof sig).toBase64());
        QByteArray served = installer;
        // Both strings have nine characters, so the altered file keeps the length stated in the
        // feed and only the signature can give it away. The lines remain shell comments.
        if (tampered)
            served.replace("# padding", "#!padding");

        ScriptedHttpServer files;
        files.script = [&](const ExchangePtr &x) { x->respond(200, served); };

        const QString appcast = work.filePath(u"appcast.xml"_s);
        QFile feed(appcast);
        QVERIFY(feed.open(QIODevice::WriteOnly));
        // The Windows entry has the higher version, so picking 1.15.0 shows that the entry is
        // chosen by system first. The two spaces between the installer arguments must not produce
        // an empty third argument.
        feed.write(u"<?xml version=\"1.0\"?>\n<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>\n"
                   "<enclosure url=\"%1\" sparkle:os=\"windows\" sparkle:version=\"9.9.9\" length=\"1\"/>\n"
                   "<enclosure url=\"%1\" sparkle:os=\"linux\" sparkle:version=\"1.15.0\" length=\"%2\"\n"
                   "  sparkle:installerArguments=\"--no-restart  --quiet\" sparkle:edSignature=\"%3\"/>\n"
                   "</item></channel></rss>\n"_s
                       .arg(files.url(u"/Ostrel-Setup-1.15.0.run"_s).toString())
                       .arg(installer.size())
                       .arg(signature)
                       .toUtf8());
        feed.close();

        BackendProcess backend({u"--appcast"_s, appcast});
        const QUrl base = backend.waitUntilListening();
        QVERIFY(base.isValid());

        // Downloads land in the temporary folder.
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // Set before the download, so the installer is saved in the work folder, where the test
        // can look for it and which is removed afterwards.
        qputenv("TMPDIR", work.path().toUtf8());
        int quits = 0;
        UpdateModule::Config config;
        config.appcastUrl = appcastUrlFor(base);
        config.publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(pk), sizeof pk).toBase64());
        // Counts the requests to quit instead of ending the test process.
        config.quit = [&] { ++quits; };
        UpdateModule module(config);

        UpdateDialogState *state = awaitTask(module.check());
        QVERIFY(state);
        QCOMPARE(state->version(), u"1.15.0"_s);
        QCOMPARE(state->headline(), u"Ostrel 1.15.0 · 0.0 MB"_s);
        QStringList phases;
        QList<double> progress;
        // Connected before update() is called, so the lists start with its first change.
        connect(state, &UpdateDialogState::changed, this, [&] {
            phases << state->phase();
            progress << state->progressValue();
        });
        // Has to be registered before the warning is logged. QtTest also fails the test if the
        // announced message never appears.
        if (tampered)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Update\\] the downloaded installer was refused"_s));
        awaitTask(state->update());
        const QString saved = work.filePath(u"Ostrel-Setup-1.15.0.run"_s);

        QCOMPARE(phases.first(), u"downloading"_s);
        QVERIFY(progress.contains(1.0));
        // Exactly one request: a refused file is not fetched a second time.
        QCOMPARE(files.count(u"/Ostrel-Setup-1.15.0.run"_s), 1);
        if (!tampered) {
            QCOMPARE(quits, 1);
            // The installer runs as a separate process, so its marker may appear only after
            // update() has finished.
            QVERIFY(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000));
            QFile ran(marker);
            QVERIFY(ran.open(QIODevice::ReadOnly));
            QCOMPARE(ran.readAll(), QByteArray("--no-restart\n--quiet\n"));
        } else {
            QCOMPARE(state->phase(), u"failed"_s);
            QCOMPARE(state->errorText(), UpdateDialogState::kNotVerified);
            QVERIFY(!QFile::exists(saved));
            // Gives an installer started by mistake time to write its marker before its absence is
            // checked.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(marker));
            QCOMPARE(quits, 0);
        }
        qputenv("TMPDIR", oldTmp);
    }
};

QTEST_GUILESS_MAIN(TestUpdateE2e)
#include "tst_update_e2e.moc"

/*
 * Checks the parts of the updater that need no network: picking an enclosure out of appcast text,
 * comparing versions, splitting installer arguments, naming the file and judging addresses. Most
 * tests are tables of plain values passed to a single function. The enclosure table builds its
 * appcasts from a few shared tags, mixing platforms and damaged entries to show which one is
 * picked. Absent and empty values are kept apart, since for installer arguments they lead to
 * different results.
 */
#include "core/update/update_info.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Wraps each enclosure in an item of its own, keeping the order, because the order decides which
// of several matching entries is used.
QString feed(const QStringList &enclosures)
{
    QString items;
    for (const QString &e : enclosures)
        items += u"<item><title>Ostrel</title>\n"_s + e + u"\n</item>\n"_s;
    return u"<?xml version=\"1.0\"?>\n<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel>\n"_s
           + items + u"</channel></rss>"_s;
}
} // namespace

class TestUpdateInfo : public QObject {
    Q_OBJECT

private slots:
    void enclosure_data()
    {
        QTest::addColumn<QString>("appcast");
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("arguments"); // "<none>" when absent
        QTest::addColumn<QString>("signature"); // "<none>" when absent

        // Carries the highest version in the table, so a parser that ignored the platform would
        // show up at once.
        const QString mac = u"<enclosure url=\"https://h/O.dmg\" sparkle:os=\"macos\" sparkle:version=\"9.0\" length=\"5\"/>"_s;
        // Matches Windows but cannot be downloaded. It stands before the complete entry, so the
        // search has to go on after an unusable match.
        const QString winNoUrl = u"<enclosure sparkle:os=\"windows\" sparkle:version=\"2.0.0\" length=\"5\"/>"_s;
        // Has both version attributes: the short one, 2.0, is expected as the version, not 2.0.0.
        // The double blank in the arguments must survive parsing, since splitting is the task of
        // installerArgumentsFor.
        const QString win = u"<enclosure url=\"https://h/O-2.exe\" sparkle:os=\"windows\" sparkle:version=\"2.0.0\"\n"
                            "   sparkle:shortVersionString=\"2.0\" length=\"1234\"\n"
                            "   sparkle:installerArguments=\"/VERYSILENT  /NORESTART\" sparkle:edSignature=\"c2ln\"/>"_s;
        // Has no short version, so sparkle:version is used. A length that is not a number reads as
        // 0, the same as no length, and does not disqualify the entry. The separate closing tag
        // must be understood as well as the self-closing form.
        const QString linux = u"<enclosure url=\"https://h/O-2.run\" sparkle:os=\"linux\" sparkle:version=\"2.0.1\" "
                              "length=\"many\" sparkle:edSignature=\"bGlu\"></enclosure>"_s;

        QTest::newRow("only a macOS entry, for Windows") << feed({mac}) << u"windows"_s << false << "" << "" << qint64(0) << "" << "";
        QTest::newRow("only a macOS entry, for Linux") << feed({mac}) << u"linux"_s << false << "" << "" << qint64(0) << "" << "";
        QTest::newRow("Windows entry without url skipped, next used")
            << feed({mac, winNoUrl, win, linux}) << u"windows"_s << true << u"2.0"_s << u"https://h/O-2.exe"_s
            << qint64(1234) << u"/VERYSILENT  /NORESTART"_s << u"c2ln"_s;
        QTest::newRow("Linux picks its own entry, length not a number")
            << feed({mac, win, linux}) << u"linux"_s << true << u"2.0.1"_s << u"https://h/O-2.run"_s << qint64(0)
            << u"<none>"_s << u"bGlu"_s;
        QTest::newRow("no version: skipped")
            << feed({u"<enclosure url=\"https://h/x.run\" sparkle:os=\"linux\"/>"_s}) << u"linux"_s << false << "" << ""
            << qint64(0) << "" << "";
        QTest::newRow("tag spread over lines, length absent")
            << feed({u"<enclosure\n url=\"https://h/a.run\"\n sparkle:os=\"linux\"\n sparkle:version=\"3\"\n/>"_s})
            << u"linux"_s << true << u"3"_s << u"https://h/a.run"_s << qint64(0) << u"<none>"_s << u"<none>"_s;
        // The first usable entry wins, even though the second has the higher version 7; versions
        // are not compared at this stage.
        QTest::newRow("the first of two Linux entries")
            << feed({linux, u"<enclosure url=\"https://h/b.run\" sparkle:os=\"linux\" sparkle:version=\"7\"/>"_s})
            << u"linux"_s << true << u"2.0.1"_s << u"https://h/O-2.run"_s << qint64(0) << u"<none>"_s << u"bGlu"_s;
        QTest::newRow("empty feed") << QString() << u"linux"_s << false << "" << "" << qint64(0) << "" << "";
        // The title contains the text sparkle:os=linux, so searching the whole tag for it would
        // wrongly match. Only a real attribute counts.
        QTest::newRow("os named in another attribute only")
            << feed({u"<enclosure url=\"https://h/c.run\" title='sparkle:os=linux' sparkle:version=\"7\"/>"_s})
            << u"linux"_s << false << "" << "" << qint64(0) << "" << "";
    }
    void enclosure()
    {
        QFETCH(QString, appcast);
        QFETCH(QString, os);
        QFETCH(bool, found);
        const auto info = parseEnclosure(appcast, os);
        QCOMPARE(info.has_value(), found);
        // The remaining columns of a row without a match are fillers and must not be compared, as
        // there is no info to read.
        if (!found)
            return;
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(qint64, length);
        QFETCH(QString, arguments);
        QFETCH(QString, signature);
        QCOMPARE(info->version, version);
        QCOMPARE(info->url, url);
        QCOMPARE(info->length, length);
        // The marker makes an absent attribute differ from one that is present but empty.
        QCOMPARE(info->installerArguments.value_or(u"<none>"_s), arguments);
        QCOMPARE(info->signature.value_or(u"<none>"_s), signature);
    }

    // Versions are compared part by part, from left to right, and equal versions do not count as
    // newer.
    void newer_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("newer");

        QTest::newRow("same") << u"1.14.0"_s << u"1.14.0"_s << false;
        QTest::newRow("patch") << u"1.14.1"_s << u"1.14.0"_s << true;
        // 1.14 is read as 1.14.0 and is therefore equal, not older or newer.
        QTest::newRow("missing part is zero") << u"1.14"_s << u"1.14.0"_s << false;
        QTest::newRow("beta suffix ignored") << u"1.14.1-beta"_s << u"1.14.0"_s << true;
        QTest::newRow("v prefix ignored") << u"v1.15"_s << u"1.14.0"_s << true;
        QTest::newRow("older") << u"1.13.9"_s << u"1.14.0"_s << false;
        // 100 is greater than 14 as a number, while as text "100" would sort before "14".
        QTest::newRow("numbers, not text") << u"1.100.0"_s << u"1.14.0"_s << true;
        QTest::newRow("major beats minor") << u"2.0"_s << u"1.99.99"_s << true;
        QTest::newRow("longer running version") << u"1.14"_s << u"1.14.0.1"_s << false;
        QTest::newRow("extra part") << u"1.14.0.1"_s << u"1.14.0"_s << true;
        // Unreadable text becomes version 0, so a damaged feed never offers an update over a real
        // version.
        QTest::newRow("garbage reads as zero") << u"abc"_s << u"1.14.0"_s << false;
        QTest::newRow("empty") << QString() << u"0"_s << false;
    }
    void newer()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, running);
        QFETCH(bool, newer);
        QCOMPARE(UpdateInfo::isNewer(candidate, running), newer);
    }

    void runningVersionComesFromTheBuild()
    {
        // The version is written out here, so this test has to be changed together with the
        // version of the build.
        QCOMPARE(runningVersion(), u"1.14.0"_s);
        // With one argument the comparison is made against the running version.
        QVERIFY(UpdateInfo::isNewer(u"1.14.1"_s));
        QVERIFY(!UpdateInfo::isNewer(u"1.14.0"_s));
    }

    void arguments_data()
    {
        QTest::addColumn<QString>("given"); // "<none>" when absent
        QTest::addColumn<QString>("os");
        QTest::addColumn<QStringList>("arguments");

        // The silent switch is a fallback for Windows, used only when the feed has no arguments
        // attribute.
        QTest::newRow("Windows default") << u"<none>"_s << u"windows"_s << QStringList{u"/SILENT"_s};
        QTest::newRow("Linux has no default") << u"<none>"_s << u"linux"_s << QStringList();
        QTest::newRow("two words, two blanks") << u"/VERYSILENT  /NORESTART"_s << u"windows"_s
                                               << QStringList{u"/VERYSILENT"_s, u"/NORESTART"_s};
        QTest::newRow("Linux feed arguments") << u" --quiet  --prefix=/opt "_s << u"linux"_s
                                              << QStringList{u"--quiet"_s, u"--prefix=/opt"_s};
        // A blank attribute is still a given one: it yields no arguments and switches the Windows
        // default off.
        QTest::newRow("given but blank") << u"   "_s << u"windows"_s << QStringList();
    }
    void arguments()
    {
        QFETCH(QString, given);
        QFETCH(QString, os);
        QFETCH(QStringList, arguments);
        UpdateInfo info;
        // Left unset for the marker, because setting even an empty string would count as given.
        if (given != u"<none>"_s)
            info.installerArguments = given;
        QCOMPARE(installerArgumentsFor(info, os), arguments);
    }

    void fileNames()
    {
        // Only the ending depends on the platform: .run for Linux, .exe for Windows.
        QCOMPARE(installerFileName(u"1.15.0"_s, u"linux"_s), u"Ostrel-Setup-1.15.0.run"_s);
        QCOMPARE(installerFileName(u"1.15.0"_s, u"windows"_s), u"Ostrel-Setup-1.15.0.exe"_s);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("appcast");

        // The path /app is dropped; the appcast is always looked for under /downloads at the root
        // of the host.
        QTest::newRow("https backend") << u"https://chat.example.com/app"_s << u"https://chat.example.com/downloads/appcast.xml"_s;
        // Raised to https, since an appcast over plain http from another machine would be refused
        // anyway.
        QTest::newRow("plain http elsewhere becomes https") << u"http://chat.example.com"_s
                                                            << u"https://chat.example.com/downloads/appcast.xml"_s;
        QTest::newRow("loopback keeps http and port") << u"http://127.0.0.1:4000"_s
                                                      << u"http://127.0.0.1:4000/downloads/appcast.xml"_s;
    }
    void addresses()
    {
        QFETCH(QString, backend);
        QFETCH(QString, appcast);
        QCOMPARE(appcastUrlFor(QUrl(backend)).toString(), appcast);
    }

    // Plain http is accepted for this machine only, by address or as localhost; https is accepted
    // for any host.
    void allowedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << u"https://dl.example.com/a.run"_s << true;
        QTest::newRow("http remote") << u"http://dl.example.com/a.run"_s << false;
        QTest::newRow("http loopback") << u"http://127.0.0.1:9/a.run"_s << true;
        QTest::newRow("http localhost") << u"http://localhost/a.run"_s << true;
        // A local file is refused too: the scheme has to be http or https, so a feed cannot point
        // the updater at a path on the disk.
        QTest::newRow("file") << u"file:///tmp/a.run"_s << false;
        QTest::newRow("ftp") << u"ftp://dl.example.com/a.run"_s << false;
        QTest::newRow("relative") << u"a.run"_s << false;
    }
    void allowedUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedUpdateUrl(QUrl(url)), allowed);
    }
};

// The class is defined in this source file, so the moc output has to be included after it; without
// that the meta-object code for Q_OBJECT would be missing.
QTEST_GUILESS_MAIN(TestUpdateInfo)
#include "tst_update_info.moc"

/*
 * Checks how DeploymentSettings judges a backend address and builds its values from a list of JSON
 * files. One table feeds addresses straight to checkBackendUrl; the other tests write small files
 * into a temporary folder, pass their paths to load in order, and compare the derived REST and
 * socket addresses and the collected errors. Order matters: a later file overrides an earlier one,
 * but only with values that are accepted.
 */
#include "core/deployment_settings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Returns the path to hand to load. The file is closed when the function returns, so the content
// is on disk before anyone reads it. A short write aborts the run, because a truncated file would
// look like a parsing result.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the deployment file");
    return path;
}
} // namespace

class TestDeploymentSettings : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs backendAddressRules once for each row added here.
    void backendAddressRules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https anywhere") << u"https://chat.example.com"_s << true;
        QTest::newRow("http to 127.0.0.1") << u"http://127.0.0.1:4000"_s << true;
        QTest::newRow("http to 127.8.9.10") << u"http://127.8.9.10"_s << true;
        QTest::newRow("http to ::1") << u"http://[::1]:4000"_s << true;
        QTest::newRow("http to localhost") << u"http://LocalHost:4000"_s << true;
        QTest::newRow("http to a name") << u"http://chat.example.com"_s << false;
        QTest::newRow("http to a LAN address") << u"http://192.168.1.5:4000"_s << false;
        QTest::newRow("http to a name that starts like loopback") << u"http://127.0.0.1.nip.io"_s << false;
        QTest::newRow("http to localhost lookalike") << u"http://localhost.example.com"_s << false;
        QTest::newRow("websocket scheme") << u"wss://chat.example.com"_s << false;
        QTest::newRow("no host") << u"https://"_s << false;
        QTest::newRow("relative") << u"chat.example.com"_s << false;
    }
    void backendAddressRules()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // checkBackendUrl returns a reason when it refuses, so an empty optional means accepted.
        QCOMPARE(!DeploymentSettings::checkBackendUrl(QUrl(address)).has_value(), accepted);
    }

    void buildDefaultsWithoutFiles()
    {
        // A path that does not exist is no error; the built-in values simply stay.
        const DeploymentSettings settings = DeploymentSettings::load(QStringList{u"/nonexistent/deployment.json"_s});
        QCOMPARE(settings.backendUrl(), QUrl(u"http://127.0.0.1:4000"_s));
        QCOMPARE(settings.restBaseUrl(), QUrl(u"http://127.0.0.1:4000/api"_s));
        QCOMPARE(settings.socketUrl(), QUrl(u"ws://127.0.0.1:4000/socket/websocket"_s));
        QVERIFY(settings.errors().isEmpty());
    }

    void laterFilesOverrideKeyByKey()
    {
        QTemporaryDir dir;
        const QString shipped = writeFile(dir, u"shipped.json"_s,
                                          "{\"backend_url\":\"https://chat.example.com/\",\"update_public_key\":\"a2V5\"}");
        // Has no update_public_key, so the shipped one must survive the override.
        const QString local = writeFile(dir, u"local.json"_s, "{\"backend_url\":\"https://eu.example.com/ostrel\"}");
        const DeploymentSettings settings = DeploymentSettings::load({shipped, local});
        QCOMPARE(settings.restBaseUrl(), QUrl(u"https://eu.example.com/ostrel/api"_s));
        // The path of the backend is kept in front of the endpoint, and https turns into wss.
        QCOMPARE(settings.socketUrl(), QUrl(u"wss://eu.example.com/ostrel/socket/websocket"_s));
        QCOMPARE(settings.updatePublicKey(), u"a2V5"_s);
        QVERIFY(settings.errors().isEmpty());
    }

    void refusedValuesLeaveThePreviousOnes()
    {
        QTemporaryDir dir;
        const QString shipped = writeFile(dir, u"shipped.json"_s, "{\"backend_url\":\"https://chat.example.com\"}");
        const QString plain = writeFile(dir, u"plain.json"_s, "{\"backend_url\":\"http://chat.example.com\"}");
        const QString broken = writeFile(dir, u"broken.json"_s, "{not json");
        const QString wrongType = writeFile(dir, u"wrong.json"_s, "{\"backend_url\":7,\"update_public_key\":[]}");
        const DeploymentSettings settings = DeploymentSettings::load({shipped, plain, broken, wrongType});
        QCOMPARE(settings.restBaseUrl(), QUrl(u"https://chat.example.com/api"_s));
        // One error for plain.json, one for broken.json and two for wrong.json, which has a wrong
        // type under both keys: 1 + 1 + 2 = 4.
        QCOMPARE(settings.errors().size(), 4);
        QVERIFY(settings.errors().at(0).contains(u"plain http is allowed only to this machine"_s));
        QVERIFY(settings.errors().at(0).contains(plain));
    }
};

QTEST_GUILESS_MAIN(TestDeploymentSettings)
#include "tst_deployment_settings.moc"

// The engine and the official LiveKit client for Node (@livekit/rtc-node, run by a small script of
// the test media server) in one room of the test media server: each publishes a tone of its own
// pitch and each must hear the other's. Runs in a private network namespace whose veth pair
// carries 127.0.0.1, the only kind of address libwebrtc accepts there.
#include "e2e/media_server_process.h"
#include "private_network.h"
#include "support/coro_wait.h"
#include "webrtc_room.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QScopeGuard>
#include <QtTest>

using namespace media;
using namespace Qt::StringLiterals;

namespace {

constexpr double kOurTone = 440;
constexpr double kTheirTone = 660;

QString accessToken(const QString &identity, const QString &room)
{
    return MediaServerProcess::accessToken(identity, room);
}

AudioCaptureOptions tone(double hertz)
{
    AudioCaptureOptions capture;
    capture.deviceId = testToneDevice(hertz);
    capture.noiseSuppression = capture.echoCancellation = capture.autoGainControl = false;
    return capture;
}

// The next line of the script's own that starts with `prefix` (the SDK logs JSON lines beside them,
// kept in `skipped` to say what happened when the line never comes).
QByteArray lineStartingWith(QProcess &process, const QByteArray &prefix, int timeoutMs, QByteArray *skipped = nullptr)
{
    QByteArray found;
    (void)QTest::qWaitFor([&] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith(prefix)) {
                found = line;
                return true;
            }
            if (skipped)
                *skipped += line + '\n';
        }
        return process.state() == QProcess::NotRunning;
    }, timeoutMs);
    return found;
}

bool hasAudioFrom(const WebRtcRoom &room, const QString &identity)
{
    for (const RemoteParticipant &participant : room.remoteParticipants())
        if (participant.identity == identity && !participant.audioTracks.isEmpty())
            return true;
    return false;
}

} // namespace

class RtcNodeInteropTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaServerProcess> m_server;
    QUrl m_url;

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_PRIVATE_NETWORK();
        if (const QString reason = MediaServerProcess::unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        if (!QFileInfo::exists(MediaServerProcess::directory() + u"/node_modules/@livekit/rtc-node"_s))
            QSKIP("@livekit/rtc-node is not installed (npm ci --prefix backend/tools/media-server)");
        qputenv("OSTREL_AUDIO_TEST", "1");
        m_server = std::make_unique<MediaServerProcess>();
        m_url = m_server->waitUntilListening();
        QVERIFY2(!m_url.isEmpty(), "the media server did not start");
    }

    void cleanupTestCase() { m_server.reset(); }

    // Either may come first: the one already publishing is received by the newcomer from the
    // join on, the newcomer's track reaches the other through a renegotiation.
    void bothHearEachOther_data()
    {
        QTest::addColumn<bool>("nodeFirst");
        QTest::newRow("engine first") << false;
        QTest::newRow("rtc-node first") << true;
    }

    void bothHearEachOther()
    {
        QFETCH(bool, nodeFirst);
        const QString roomName = nodeFirst ? u"interop-node-first"_s : u"interop-engine-first"_s;
        WebRtcRoom ours{RoomOptions{}};
        QProcess node;
        const auto stopNode = qScopeGuard([&] {
            node.kill();
            node.waitForFinished();
        });
        node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        node.setWorkingDirectory(MediaServerProcess::directory());
        node.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        const QJsonObject config{{u"url"_s, m_url.toString()},
                                 {u"token"_s, accessToken(u"node-peer"_s, roomName)},
                                 {u"frequency"_s, kTheirTone}};
        const auto startNode = [&] {
            node.start(u"node"_s, {u"test/rtc_node_peer.mjs"_s,
                                   QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
            QVERIFY(node.waitForStarted());
            QCOMPARE(lineStartingWith(node, "joined", 20000), QByteArray("joined"));
        };
        const auto startOurs = [&] {
            awaitTask(ours.connect(m_url, accessToken(u"engine-peer"_s, roomName)));
            awaitTask(ours.setMicrophoneEnabled(true, tone(kOurTone)));
        };
        if (nodeFirst) {
            startNode();
            startOurs();
        } else {
            startOurs();
            startNode();
        }
        if (QTest::currentTestFailed())
            return;

        // The engine hears rtc-node's tone and knows whose it is.
        QTRY_VERIFY_WITH_TIMEOUT(hasAudioFrom(ours, u"node-peer"_s), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(ours.testOutputLevel() > 0.05, qPrintable(QString::number(ours.testOutputLevel())), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(ours.testOutputFrequency() - kTheirTone) < 20,
                                  qPrintable(QString::number(ours.testOutputFrequency())), 3000);

        // rtc-node hears the engine's tone.
        QByteArray logged;
        const QByteArray line = lineStartingWith(node, "RESULT ", 20000, &logged);
        QVERIFY2(!line.isEmpty(), qPrintable(u"rtc-node measured nothing (%1); it logged:\n%2"_s
                                                 .arg(node.state() == QProcess::NotRunning ? u"it ended"_s : u"still running"_s,
                                                      QString::fromUtf8(logged.right(4000)))));
        const QJsonObject heard = QJsonDocument::fromJson(line.mid(7)).object();
        QVERIFY2(!heard.contains(u"error"_s), line.constData());
        QCOMPARE(heard.value(u"from"_s).toString(), u"engine-peer"_s);
        QVERIFY2(heard.value(u"rms"_s).toDouble() > 0.05, line.constData());
        QVERIFY2(std::abs(heard.value(u"frequency"_s).toDouble() - kOurTone) < 10, line.constData());

        qInfo("engine heard %.3f at %.0f Hz; rtc-node heard %.3f at %.0f Hz", ours.testOutputLevel(),
              ours.testOutputFrequency(), heard.value(u"rms"_s).toDouble(), heard.value(u"frequency"_s).toDouble());
        node.closeWriteChannel();
        QVERIFY(node.waitForFinished(10000));
        QCOMPARE(node.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ours.remoteParticipants().isEmpty(), 5000);
        awaitTask(ours.disconnect());
    }
};

int main(int argc, char **argv)
{
    testnet::enterPrivateNetwork(argc, argv, testnet::kLoopbackWithVeth);
    QCoreApplication app(argc, argv);
    RtcNodeInteropTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rtc_node_interop.moc"

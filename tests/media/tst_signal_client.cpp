// The signalling socket against a small scripted server on loopback: how joining ends for each
// way the server can answer the upgrade.
#include "signal_client.h"
#include "support/coro_wait.h"

#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

using namespace media;
using namespace Qt::StringLiterals;

namespace {

QByteArray joinFrame()
{
    livekit::SignalResponse response;
    livekit::JoinResponse *join = response.mutable_join();
    join->mutable_room()->set_sid("RM_test");
    join->mutable_room()->set_name("room");
    join->mutable_participant()->set_sid("PA_me");
    join->mutable_participant()->set_identity("me");
    join->set_ping_interval(5);
    join->set_ping_timeout(15);
    const std::string bytes = response.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

class SignalClientTest : public QObject {
    Q_OBJECT

private slots:
    // The join response can come in the same read as the upgrade's answer, so that "opened" and
    // "joined" are both told before the joining code runs again: joining must end once, with the
    // join. Several rounds, since how the bytes are split between reads is up to the network.
    void joinResponseRightAfterTheUpgrade()
    {
        QWebSocketServer server(u"test"_s, QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QWebSocket *> peers;
        connect(&server, &QWebSocketServer::newConnection, this, [&] {
            QWebSocket *peer = server.nextPendingConnection();
            peers << peer;
            peer->sendBinaryMessage(joinFrame());
            peer->flush();
        });
        const QUrl url(u"ws://127.0.0.1:%1"_s.arg(server.serverPort()));
        for (int round = 0; round < 20; ++round) {
            SignalClient client;
            const livekit::JoinResponse join = awaitTask(client.join(url, u"token"_s, signal::JoinParameters{}));
            QCOMPARE(QString::fromStdString(join.participant().identity()), u"me"_s);
            QVERIFY(client.isOpen());
            // What was queued for the finished steps runs now, with the client still alive.
            QTest::qWait(20);
            client.leave();
        }
        qDeleteAll(peers);
    }

    // A socket that closes before any join response fails the join with a reason.
    void closedBeforeTheJoinFails()
    {
        QWebSocketServer server(u"test"_s, QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QWebSocketServer::newConnection, this, [&] {
            QWebSocket *peer = server.nextPendingConnection();
            peer->close();
            peer->deleteLater();
        });
        SignalClient client;
        bool threw = false;
        try {
            awaitTask(client.join(QUrl(u"ws://127.0.0.1:%1"_s.arg(server.serverPort())), u"token"_s,
                                  signal::JoinParameters{}));
        } catch (const std::exception &error) {
            threw = true;
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"media server"_s), error.what());
        }
        QVERIFY(threw);
    }
};

QTEST_GUILESS_MAIN(SignalClientTest)
#include "tst_signal_client.moc"

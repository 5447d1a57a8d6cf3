// Screen sharing from end to end, in a private network namespace: a virtual X display shows four
// coloured quadrants, alice's voice session (the real engine, on a scripted backend) shares it
// through the test media server, and bob's room decodes what arrives. What bob sees must be the
// pattern, at the size and about the rate alice's quality asks for; a quality chosen while sharing
// must leave the running share alone; stopping the share must take the track away from bob.
#include "features/servers/server_rig.h"
#include "features/voice/domain/screen_share_quality.h"
#include "features/voice/domain/voice_audio_settings.h"
#include "features/voice/domain/voice_session_notifier.h"
#include "features/voice/media/video_frame_sink.h"
#include "private_network.h"
#include "support/coro_wait.h"
#include "video_receiver.h"
#include "webrtc_engine.h"
#include "e2e/media_server_process.h"
#include "webrtc_room.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <utility>

using namespace media;
using namespace Qt::StringLiterals;

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

QString accessToken(const QString &identity, const QString &room)
{
    return MediaServerProcess::accessToken(identity, room);
}

// The quadrants, clockwise from top left, and where to look for them in a picture of any size.
const QList<QColor> kQuadrants{QColor(230, 30, 30), QColor(30, 200, 40), QColor(240, 220, 30), QColor(30, 60, 230)};

QImage pattern()
{
    QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = kScreenWidth / 2;
    const int h = kScreenHeight / 2;
    painter.fillRect(0, 0, w, h, kQuadrants.at(0));
    painter.fillRect(w, 0, w, h, kQuadrants.at(1));
    painter.fillRect(w, h, w, h, kQuadrants.at(2));
    painter.fillRect(0, h, w, h, kQuadrants.at(3));
    return image;
}

// Empty when every quadrant's centre shows its colour (within what VP8 leaves of it).
QString patternMismatch(const QImage &frame)
{
    if (frame.isNull())
        return u"no frame"_s;
    const QList<QPoint> centres{{frame.width() / 4, frame.height() / 4},
                                {frame.width() * 3 / 4, frame.height() / 4},
                                {frame.width() * 3 / 4, frame.height() * 3 / 4},
                                {frame.width() / 4, frame.height() * 3 / 4}};
    for (int i = 0; i < 4; ++i) {
        const QColor seen = frame.pixelColor(centres.at(i));
        const QColor wanted = kQuadrants.at(i);
        if (std::abs(seen.red() - wanted.red()) > 40 || std::abs(seen.green() - wanted.green()) > 40
            || std::abs(seen.blue() - wanted.blue()) > 40)
            return u"quadrant %1 at (%2, %3) is %4, not %5"_s.arg(i).arg(centres.at(i).x()).arg(centres.at(i).y())
                .arg(seen.name(), wanted.name());
    }
    return QString();
}

bool isPresent(const WebRtcRoom &room, const QString &identity)
{
    for (const RemoteParticipant &participant : room.remoteParticipants())
        if (participant.identity == identity)
            return true;
    return false;
}

// The track of the person's screen share, while they share.
std::optional<QString> shareOf(const WebRtcRoom &room, const QString &identity)
{
    for (const RemoteParticipant &participant : room.remoteParticipants())
        if (participant.identity == identity)
            return participant.screenShareTrackSid;
    return std::nullopt;
}

// Frames per second that arrive over a few seconds.
double measuredRate(const VideoReceiver &receiver)
{
    const int before = receiver.frames();
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(3000);
    return (receiver.frames() - before) * 1000.0 / double(timer.elapsed());
}

} // namespace

class ScreenShareEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaServerProcess> m_server;
    QProcess m_xvfb;
    QUrl m_url;
    QTemporaryDir m_dir;

    // Waits until bob receives alice's share and returns its receiver.
    VideoReceiver *awaitShare(WebRtcRoom &bob, QString *sid)
    {
        if (!QTest::qWaitFor([&] { return shareOf(bob, u"alice"_s).has_value(); }, 10000))
            return nullptr;
        *sid = *shareOf(bob, u"alice"_s);
        if (!QTest::qWaitFor([&] { return bob.videoReceiver(*sid) && bob.videoReceiver(*sid)->frames() > 10; }, 30000))
            return nullptr;
        return bob.videoReceiver(*sid);
    }

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_PRIVATE_NETWORK();
        const QString unavailable = MediaServerProcess::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty() || QStandardPaths::findExecutable(u"display"_s).isEmpty())
            QSKIP("Xvfb or ImageMagick's display is not installed");
        qputenv("OSTREL_AUDIO_TEST", "1");

        // A display of our own (its socket lives in this network namespace), showing the pattern.
        m_xvfb.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"%1x%2x24"_s.arg(kScreenWidth).arg(kScreenHeight),
                                 u"-nolisten"_s, u"tcp"_s, u"-noreset"_s});
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), 10000);
        const QString display = u":"_s + QString::fromLatin1(m_xvfb.readLine()).trimmed();
        qputenv("DISPLAY", display.toUtf8());
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("OSTREL_SCREEN_CAPTURE");
        const QString picture = m_dir.filePath(u"pattern.png"_s);
        QVERIFY(pattern().save(picture));
        QProcess paint;
        paint.start(u"display"_s, {u"-window"_s, u"root"_s, picture});
        // It sets the root window's background and exits with 1 all the same: what bob sees is the check.
        QVERIFY(paint.waitForFinished(15000));

        m_server = std::make_unique<MediaServerProcess>();
        m_url = m_server->waitUntilListening();
        QVERIFY2(m_url.isValid(), "the test media server did not start");
    }

    void cleanupTestCase()
    {
        m_server.reset();
        m_xvfb.kill();
        m_xvfb.waitForFinished();
    }

    void sharedScreenReachesTheOtherSide()
    {
        // Alice: the voice session as the application runs it, with the real engine.
        ServerRig backend;
        backend.answers[u"POST /api/voice/token"_s] =
            QJsonDocument(QJsonObject{{u"token"_s, accessToken(u"alice"_s, u"share-0"_s)}, {u"url"_s, m_url.toString()}})
                .toJson(QJsonDocument::Compact);
        backend.answers[u"POST /api/voice/join"_s] = "{}";
        backend.answers[u"POST /api/voice/leave"_s] = "{}";
        backend.answers[u"PATCH /api/voice/state"_s] = "{}";
        WebRtcEngine engine;
        VoiceAudioSettings settings{backend.preferences};
        settings.setScreenShareQuality(ScreenShareQuality{ScreenShareResolution::p720, ScreenShareFrameRate::fps15});
        VoiceSessionNotifier alice(*backend.api, backend.realtime.get(), settings,
                                   [&engine](QString *) -> MediaEngine * { return &engine; });

        WebRtcRoom bob{RoomOptions{}};
        awaitTask(alice.join(u"v1"_s, u"Lounge"_s));
        QVERIFY(alice.connected());
        awaitTask(bob.connect(m_url, accessToken(u"bob"_s, u"share-0"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(isPresent(bob, u"alice"_s), 5000);
        QVERIFY(!shareOf(bob, u"alice"_s));

        // 720p at 15 frames per second, from a screen that could give 30 or more: the pace is the
        // sender's choice, and it holds.
        awaitTask(alice.toggleScreenShare());
        QVERIFY(alice.streaming());
        QString sid;
        VideoReceiver *received = awaitShare(bob, &sid);
        QVERIFY2(received, "bob received no frames of alice's screen");
        // The low layer can reach the server first; a viewer starts on it and moves to the full
        // layer at that layer's first keyframe.
        QTRY_COMPARE_WITH_TIMEOUT(received->frameSize(), QSize(1280, 720), 8000);
        const double rate = measuredRate(*received);
        QVERIFY2(rate > 15 * 0.6 && rate < 15 * 1.2, qPrintable(u"%1 frames per second"_s.arg(rate)));
        const QString mismatch = patternMismatch(received->lastFrame());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // A new quality while sharing waits for the next share: same size, same pace.
        settings.setScreenShareQuality(ScreenShareQuality{ScreenShareResolution::p1080, ScreenShareFrameRate::fps30});
        QTest::qWait(1500);
        QCOMPARE(received->frameSize(), QSize(1280, 720));
        const double unchanged = measuredRate(*received);
        QVERIFY2(unchanged > 15 * 0.6 && unchanged < 15 * 1.2,
                 qPrintable(u"%1 frames per second after the quality changed"_s.arg(unchanged)));

        // Adaptive stream: shown in a small tile the share comes in its low layer (half the size,
        // the same picture); shown large again, in full.
        VideoFrameSink tile;
        bob.setVideoSink(sid, &tile);
        tile.setDisplaySize(QSize(480, 270));
        QTRY_COMPARE_WITH_TIMEOUT(received->frameSize(), QSize(640, 360), 8000);
        const QString lowMismatch = patternMismatch(received->lastFrame());
        QVERIFY2(lowMismatch.isEmpty(), qPrintable(lowMismatch));
        QTRY_VERIFY_WITH_TIMEOUT(!tile.frame().isNull(), 2000);
        tile.setDisplaySize(QSize(1280, 720));
        QTRY_COMPARE_WITH_TIMEOUT(received->frameSize(), QSize(1280, 720), 8000);
        bob.setVideoSink(sid, nullptr);

        // Stopping takes the track away from bob.
        awaitTask(alice.toggleScreenShare());
        QVERIFY(!alice.streaming());
        QTRY_VERIFY_WITH_TIMEOUT(!shareOf(bob, u"alice"_s), 10000);
        QVERIFY(isPresent(bob, u"alice"_s));
        // What was on its way drains, then nothing more arrives.
        int framesBefore = received->frames();
        const auto stillArriving = [&] {
            QTest::qWait(1000);
            const int now = received->frames();
            return std::exchange(framesBefore, now) != now;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!stillArriving(), 6000);

        // The next share takes the quality chosen meanwhile: 1080p, at up to 30 frames per second.
        awaitTask(alice.toggleScreenShare());
        QVERIFY(alice.streaming());
        QString nextSid;
        VideoReceiver *next = awaitShare(bob, &nextSid);
        QVERIFY2(next, "bob received no frames of alice's second share");
        QVERIFY(nextSid != sid);
        QTRY_COMPARE_WITH_TIMEOUT(next->frameSize(), QSize(1920, 1080), 8000);
        const double faster = measuredRate(*next);
        QVERIFY2(faster > 0 && faster < 30 * 1.15, qPrintable(u"%1 frames per second"_s.arg(faster)));
        const QString nextMismatch = patternMismatch(next->lastFrame());
        QVERIFY2(nextMismatch.isEmpty(), qPrintable(nextMismatch));

        awaitTask(alice.disconnect());
        QTRY_VERIFY_WITH_TIMEOUT(bob.remoteParticipants().isEmpty(), 5000);
        awaitTask(bob.disconnect());
    }

    // The sender sees its own share too, from the small preview of what it sends.
    void ownShareIsPreviewed()
    {
        WebRtcRoom alice{RoomOptions{}};
        awaitTask(alice.connect(m_url, accessToken(u"alice"_s, u"share-1"_s)));
        const ScreenShareQuality quality{ScreenShareResolution::p720, ScreenShareFrameRate::fps30};
        awaitTask(alice.publishScreenShare(buildScreenShareCaptureOptions(std::nullopt, quality),
                                           buildScreenSharePublishOptions(quality)));
        QVERIFY(!alice.localScreenShareSid().isEmpty());
        VideoReceiver *preview = alice.videoReceiver(QString());
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->frames() > 3, 10000);
        const QString mismatch = patternMismatch(preview->lastFrame());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        awaitTask(alice.disableScreenShare());
        QVERIFY(alice.localScreenShareSid().isEmpty());
        QVERIFY(!alice.videoReceiver(QString()));
        awaitTask(alice.disconnect());
    }
};

int main(int argc, char **argv)
{
    testnet::enterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    ScreenShareEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_share_e2e.moc"

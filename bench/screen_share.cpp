// What sharing a screen costs: the sender's CPU and the frame rate that arrives, for 1080p at 30
// frames per second and 720p at 60, and the receiver's CPU for one share. Everything runs in a
// private network namespace on a virtual X display, through the test media server; the sender and
// the receiver are two processes (this program starts itself again as the receiver), so that each
// one's CPU time is its own. The screen shows a still picture with a 640×360 window of moving
// test video in it (a film playing on a desktop).
//
//   bench_screen_share [--seconds 10] [--only 1080p30fps|720p60fps]
//
// Prints one line per quality: the sender's and the receiver's CPU (percent of one core, idle room
// first, then while sharing) and the frames per second the receiver decoded.
#include "features/voice/domain/screen_share_quality.h"
#include "private_network.h"
#include "support/coro_wait.h"
#include "video_receiver.h"
#include "e2e/media_server_process.h"
#include "webrtc_room.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>

using namespace media;
using namespace Qt::StringLiterals;

namespace {


QString accessToken(const QString &identity, const QString &room)
{
    return MediaServerProcess::accessToken(identity, room);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Percent of one core over `seconds` of running the event loop.
double cpuPercentOver(int seconds)
{
    const double before = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(seconds * 1000);
    return (cpuSeconds() - before) * 100.0 / (double(timer.elapsed()) / 1000.0);
}

std::optional<QString> shareOf(const WebRtcRoom &room)
{
    for (const RemoteParticipant &participant : room.remoteParticipants())
        if (participant.screenShareTrackSid)
            return participant.screenShareTrackSid;
    return std::nullopt;
}

// The receiver: joins, measures the idle room, then the first share that arrives.
int receive(const QUrl &url, const QString &room, int seconds)
{
    WebRtcRoom bob{RoomOptions{}};
    awaitTask(bob.connect(url, accessToken(u"bob"_s, room)));
    const double idle = cpuPercentOver(seconds / 2);
    std::printf("ready\n");
    std::fflush(stdout);
    if (!QTest::qWaitFor([&] { return shareOf(bob) && bob.videoReceiver(*shareOf(bob)) && bob.videoReceiver(*shareOf(bob))->frames() > 30; }, 30000)) {
        std::printf("{\"error\":\"no share arrived\"}\n");
        return 1;
    }
    QTest::qWait(2000); // past the first keyframes and the encoder's start
    VideoReceiver *receiver = bob.videoReceiver(*shareOf(bob));
    const int framesBefore = receiver->frames();
    QElapsedTimer timer;
    timer.start();
    const double sharing = cpuPercentOver(seconds);
    const double fps = (receiver->frames() - framesBefore) * 1000.0 / double(timer.elapsed());
    const QSize size = receiver->frameSize();
    std::printf("{\"idle\":%.1f,\"sharing\":%.1f,\"fps\":%.1f,\"width\":%d,\"height\":%d}\n", idle, sharing, fps,
                size.width(), size.height());
    std::fflush(stdout);
    awaitTask(bob.disconnect());
    return 0;
}

QString readLine(QProcess &process, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine() && timer.elapsed() < timeoutMs)
        process.waitForReadyRead(100);
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    testnet::enterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int secondsAt = int(args.indexOf(u"--seconds"_s));
    const int seconds = secondsAt > 0 && secondsAt + 1 < args.size() ? args.at(secondsAt + 1).toInt() : 10;
    qputenv("OSTREL_AUDIO_TEST", "1");
    if (args.contains(u"--receive"_s))
        return receive(QUrl(args.at(args.indexOf(u"--receive"_s) + 1)), args.at(args.indexOf(u"--receive"_s) + 2), seconds);
    if (!testnet::unavailableReason().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(testnet::unavailableReason()));
        return 1;
    }

    const auto keepChild = [](QProcess &process) {
        process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    };
    QTemporaryDir dir;
    QProcess xvfb;
    keepChild(xvfb);
    xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s, u"-nolisten"_s, u"tcp"_s});
    const QString display = u":"_s + readLine(xvfb, 10000);
    qputenv("DISPLAY", display.toUtf8());
    qunsetenv("WAYLAND_DISPLAY");
    QImage desktop(1920, 1080, QImage::Format_RGB32);
    {
        QPainter painter(&desktop);
        painter.fillRect(desktop.rect(), QColor(40, 44, 52));
        for (int y = 0; y < 1080; y += 24)
            painter.fillRect(60, y + 4, 600 + (y * 7) % 500, 12, QColor(170, 180, 190));
    }
    desktop.save(dir.filePath(u"desktop.png"_s));
    QProcess::execute(u"display"_s, {u"-window"_s, u"root"_s, dir.filePath(u"desktop.png"_s)});
    QProcess film;
    keepChild(film);
    film.start(u"gst-launch-1.0"_s, {u"-q"_s, u"videotestsrc"_s, u"pattern=smpte"_s, u"horizontal-speed=4"_s,
                                    u"is-live=true"_s, u"!"_s, u"video/x-raw,width=640,height=360,framerate=60/1"_s,
                                    u"!"_s, u"ximagesink"_s, u"sync=false"_s});

    QProcess server;
    keepChild(server);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(u"node"_s, {qEnvironmentVariable("OSTREL_SOURCE_DIR", QStringLiteral(OSTREL_SOURCE_DIR))
                                 + u"/backend/tools/media-server/server.mjs"_s,
                             u"--port"_s, u"0"_s, u"--api-key"_s, MediaServerProcess::apiKey, u"--api-secret"_s,
                             MediaServerProcess::apiSecret});
    const QString listening = readLine(server, 15000);
    if (!listening.startsWith(u"listening on "_s)) {
        std::fprintf(stderr, "the media server did not start\n");
        return 1;
    }
    const QUrl url(u"ws://127.0.0.1:"_s + listening.section(u' ', 2));

    QList<ScreenShareQuality> qualities{{ScreenShareResolution::p1080, ScreenShareFrameRate::fps30},
                                        {ScreenShareResolution::p720, ScreenShareFrameRate::fps60}};
    const int onlyAt = int(args.indexOf(u"--only"_s));
    if (onlyAt > 0 && onlyAt + 1 < args.size())
        qualities.removeIf([&](const ScreenShareQuality &quality) {
            return quality.label().remove(u" · "_s).remove(u' ') != args.at(onlyAt + 1);
        });
    int round = 0;
    for (const ScreenShareQuality &quality : qualities) {
        const QString room = u"bench-%1"_s.arg(++round);
        WebRtcRoom alice{RoomOptions{}};
        awaitTask(alice.connect(url, accessToken(u"alice"_s, room)));
        QProcess receiver;
        keepChild(receiver);
        receiver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        receiver.start(app.applicationFilePath(), {u"--receive"_s, url.toString(), room, u"--seconds"_s, QString::number(seconds)});
        const double idle = cpuPercentOver(seconds / 2);
        while (!receiver.canReadLine())
            QTest::qWait(100);
        receiver.readLine(); // "ready": it measured its idle room too
        awaitTask(alice.publishScreenShare(buildScreenShareCaptureOptions(std::nullopt, quality),
                                           buildScreenSharePublishOptions(quality)));
        QTest::qWait(2000);
        const double sharing = cpuPercentOver(seconds);
        QString result;
        while (result.isEmpty() && receiver.state() == QProcess::Running) {
            QTest::qWait(100);
            if (receiver.canReadLine())
                result = QString::fromUtf8(receiver.readLine()).trimmed();
        }
        std::printf("%s: sender CPU idle %.1f %%, sharing %.1f %%; receiver %s\n", qPrintable(quality.label()), idle,
                    sharing, qPrintable(result));
        std::fflush(stdout);
        awaitTask(alice.disableScreenShare());
        awaitTask(alice.disconnect());
        receiver.waitForFinished(10000);
    }
    film.kill();
    server.kill();
    xvfb.kill();
    film.waitForFinished();
    server.waitForFinished();
    xvfb.waitForFinished();
    return 0;
}

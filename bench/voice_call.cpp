// A two-person call through the test media server on loopback, in a private network namespace.
//
//   bench_voice_call cpu [--window S]     the listening client's CPU: at rest (the other person
//                                         connected and silent), then while receiving a tone
//   bench_voice_call delay [--clicks N]   mouth-to-ear delay: the speaker's input clicks every
//                                         half second, the listener's output timestamps each click
//
// For `cpu` the listener is this process and the speaker a second copy of it (`speaker`), so the
// figures are one client's: CPU seconds per minute of wall time from getrusage over the window.
#include "audio_devices.h"
#include "media_server_process.h"
#include "media/private_network.h"
#include "webrtc_room.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace media;
using namespace Qt::StringLiterals;

namespace {

QString accessToken(const QString &identity)
{
    return MediaServerProcess::accessToken(identity, QStringLiteral("bench"), 3600);
}

AudioCaptureOptions input(const QString &device)
{
    AudioCaptureOptions capture;
    capture.deviceId = device;
    // What a call costs with the processing people have on by default.
    return capture;
}

AudioCaptureOptions rawInput(const QString &device)
{
    AudioCaptureOptions capture = input(device);
    capture.noiseSuppression = capture.echoCancellation = capture.autoGainControl = false;
    return capture;
}

// Runs the event loop (sleeping while nothing happens: a spinning wait would be measured too)
// until `condition` holds or `ms` pass.
void waitFor(const std::function<bool()> &condition, int ms)
{
    if (condition())
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void wait(int ms)
{
    waitFor([] { return false; }, ms);
}

template<typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per minute of this process over `seconds` of wall time, events running.
double cpuPerMinute(int seconds)
{
    QElapsedTimer wall;
    const double before = cpuSeconds();
    wall.start();
    wait(seconds * 1000);
    return (cpuSeconds() - before) / (double(wall.elapsed()) / 1000.0) * 60.0;
}

// The second person of the `cpu` run: joins, publishes silence, and plays a tone on "tone".
int speaker(const QUrl &url)
{
    WebRtcRoom room{RoomOptions{}};
    run(room.connect(url, accessToken(u"speaker"_s)));
    run(room.setMicrophoneEnabled(true, input(kTestSilenceDevice)));
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    bool done = false;
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (got <= 0 || QByteArray(line).startsWith("quit")) {
            done = true;
            return;
        }
        if (QByteArray(line).startsWith("tone"))
            run(room.setMicrophoneEnabled(true, input(testToneDevice(440))));
    });
    waitFor([&] { return done; }, 3600 * 1000);
    run(room.disconnect());
    return 0;
}

int cpu(const QUrl &url, int window)
{
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(), {u"speaker"_s, url.toString()});
    waitFor([&] { return other.canReadLine(); }, 20000);
    if (!other.readLine().startsWith("ready")) {
        std::fprintf(stderr, "the speaker did not join\n");
        return 1;
    }
    WebRtcRoom listener{RoomOptions{}};
    run(listener.connect(url, accessToken(u"listener"_s)));
    // The listener publishes its (silent) microphone too, as a client in a call does.
    run(listener.setMicrophoneEnabled(true, input(kTestSilenceDevice)));
    waitFor([&] { return !listener.receivingTracks().isEmpty(); }, 15000);
    if (listener.receivingTracks().isEmpty()) {
        std::fprintf(stderr, "nothing is received from the speaker\n");
        return 1;
    }
    wait(3000);
    const double atRest = cpuPerMinute(window);
    const double restLevel = listener.testOutputLevel();
    other.write("tone\n");
    waitFor([&] { return listener.testOutputLevel() > 0.05; }, 15000);
    wait(3000);
    const double receiving = cpuPerMinute(window);
    const double toneLevel = listener.testOutputLevel();
    std::printf("window %d s\n", window);
    std::printf("at rest:   %.2f CPU s/min (%.1f %% of one core), output level %.4f\n", atRest, atRest / 0.6, restLevel);
    std::printf("receiving: %.2f CPU s/min (%.1f %% of one core), output level %.4f\n", receiving, receiving / 0.6,
                toneLevel);
    other.write("quit\n");
    other.waitForFinished(5000);
    run(listener.disconnect());
    return 0;
}

int delay(const QUrl &url, int clicks)
{
    WebRtcRoom speaker{RoomOptions{}};
    WebRtcRoom listener{RoomOptions{}};
    run(speaker.connect(url, accessToken(u"speaker"_s)));
    run(listener.connect(url, accessToken(u"listener"_s)));
    run(speaker.setMicrophoneEnabled(true, rawInput(kTestClickDevice)));
    waitFor([&] { return listener.testOutputOnsets().size() >= 2; }, 20000);
    if (listener.testOutputOnsets().size() < 2) {
        std::fprintf(stderr, "no clicks arrive\n");
        return 1;
    }
    // The first clicks are heard while the jitter buffer settles: count from now.
    const qint64 from = listener.testOutputOnsets().back();
    waitFor([&] {
        const auto heard = listener.testOutputOnsets();
        return std::count_if(heard.begin(), heard.end(), [&](qint64 t) { return t > from; }) >= clicks;
    }, clicks * 1000 + 10000);
    const std::vector<qint64> sent = testClicksSent();
    std::vector<double> delays;
    for (qint64 heard : listener.testOutputOnsets()) {
        if (heard <= from)
            continue;
        // The click it is: the latest sent before it was heard.
        qint64 origin = -1;
        for (qint64 t : sent)
            if (t < heard)
                origin = t;
        if (origin >= 0 && heard - origin < kTestClickIntervalNs)
            delays.push_back(double(heard - origin) / 1e6);
    }
    if (qEnvironmentVariableIsSet("BENCH_TRACE")) {
        for (qint64 t : sent)
            std::printf("sent %.1f\n", double(t) / 1e6);
        for (qint64 t : listener.testOutputOnsets())
            std::printf("heard %.1f\n", double(t) / 1e6);
    }
    run(speaker.disconnect());
    run(listener.disconnect());
    if (delays.empty()) {
        std::fprintf(stderr, "no click could be matched\n");
        return 1;
    }
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[size_t(q * double(sorted.size() - 1) + 0.5)]; };
    std::printf("clicks %zu: median %.1f ms, min %.1f, p10 %.1f, p90 %.1f, max %.1f\n", sorted.size(), at(0.5), sorted.front(),
                at(0.1), at(0.9), sorted.back());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    testnet::enterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    qputenv("OSTREL_AUDIO_TEST", "1");
    const QStringList args = app.arguments();
    const QString mode = args.value(1, u"cpu"_s);
    if (mode == u"speaker")
        return speaker(QUrl(args.value(2)));
    if (!testnet::unavailableReason().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(testnet::unavailableReason()));
        return 1;
    }
    if (const QString reason = MediaServerProcess::unavailableReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 1;
    }
    MediaServerProcess server;
    const QUrl url = server.waitUntilListening();
    if (url.isEmpty()) {
        std::fprintf(stderr, "the media server did not start\n");
        return 1;
    }
    const qsizetype windowAt = args.indexOf(u"--window"_s);
    const qsizetype clicksAt = args.indexOf(u"--clicks"_s);
    if (mode == u"delay")
        return delay(url, clicksAt > 0 ? args.value(clicksAt + 1).toInt() : 20);
    return cpu(url, windowAt > 0 ? args.value(windowAt + 1).toInt() : 30);
}

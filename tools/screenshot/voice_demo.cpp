/*
 * Puts a scripted voice call behind the app's media interfaces, so that the voice screens can be
 * drawn without a server or a microphone. installVoiceDemo configures one engine, signs in a
 * made-up user, registers the level channel and then hands the session a room that is already
 * connected. From there the session asks the fake room for participants, speakers and levels as it
 * would a real one. The engine's settings must be in place before a room is created, because the
 * room takes copies of them.
 */
#include "voice_demo.h"

#include <cstring>

#include "core/platform/event_channel.h"
#include "core/platform/platform_services.h"
#include "core/state/app_container.h"
#include "features/voice/domain/voice_module.h"
#include "features/voice/media/media_room.h"
#include "features/voice/media/video_frame_sink.h"
#include "shared/models/user.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// What Bob shares: a dark editor with a few lines of code and a terminal below.
QImage demoScreen()
{
    // A new QImage has undefined pixels; the first fill covers all of them before anything else is
    // drawn.
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30, 33, 40));
    painter.fillRect(0, 0, 1920, 44, QColor(22, 24, 29));
    painter.fillRect(0, 44, 300, 1036, QColor(25, 28, 34));
    painter.fillRect(300, 760, 1620, 320, QColor(16, 17, 21));
    QFont font(QStringLiteral("monospace"));
    font.setPixelSize(26);
    painter.setFont(font);
    const QList<QPair<QColor, QString>> lines{
        {QColor(198, 120, 221), QStringLiteral("fn main() {")},
        {QColor(152, 195, 121), QStringLiteral("    let frames = capture::screen(Quality::P1080_30);")},
        {QColor(97, 175, 239), QStringLiteral("    for frame in frames {")},
        {QColor(229, 192, 123), QStringLiteral("        encoder.push(frame)?;")},
        {QColor(97, 175, 239), QStringLiteral("    }")},
        {QColor(198, 120, 221), QStringLiteral("}")}};
    // Baselines are 40 pixels apart starting at 110, so the sixth line sits at 310, well above the
    // terminal at 760.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.setPen(QColor(92, 99, 112));
        painter.drawText(330, 110 + int(i) * 40, QString::number(i + 1));
        painter.setPen(lines.at(i).first);
        painter.drawText(390, 110 + int(i) * 40, lines.at(i).second);
    }
    painter.setPen(QColor(152, 195, 121));
    painter.drawText(330, 820, QStringLiteral("$ cargo run --release"));
    painter.setPen(QColor(171, 178, 191));
    painter.drawText(330, 860, QStringLiteral("   Compiling share v0.1.0"));
    // The remainder varies the bar widths without randomness, so each run draws the same picture:
    // bar 2 is 180 + 74 % 70 = 184 wide.
    for (int i = 0; i < 8; ++i)
        painter.fillRect(30, 90 + i * 44, 180 + (i * 37) % 70, 18, QColor(60, 66, 78));
    // The return value is formed before local objects are destroyed, so the painter has to let go
    // of the image explicitly.
    painter.end();
    return image;
}

// The coroutine methods finish without suspending, so code that awaits them carries on at once and
// no call can fail.
class DemoRoom final : public media::MediaRoom {
public:
    explicit DemoRoom(double micLevel) : m_micLevel(micLevel) {}
    bool bobShares = false;

    QCoro::Task<> connect(QUrl, QString) override { co_return; }
    QCoro::Task<> setMicrophoneEnabled(bool, media::AudioCaptureOptions) override { co_return; }
    QCoro::Task<> publishScreenShare(media::ScreenShareCaptureOptions, media::ScreenSharePublishOptions) override
    {
        co_return;
    }
    QCoro::Task<> disableScreenShare() override { co_return; }
    QCoro::Task<> selectAudioOutput(QString) override { co_return; }
    QCoro::Task<> disconnect() override { co_return; }
    QList<media::RemoteParticipant> remoteParticipants() const override
    {
        // Only Bob's share depends on the flag; Carol has none in either case.
        return {{u"u-bob"_s, u"Bob"_s, {{u"TR_b"_s, true}}, bobShares ? std::optional(u"TR_share"_s) : std::nullopt},
                {u"u-carol"_s, u"Carol"_s, {{u"TR_c"_s, true}}, std::nullopt}};
    }
    QStringList activeSpeakers() const override { return {u"u-bob"_s}; }
    double localAudioLevel() const override { return m_micLevel; }
    void setAudioPlaybackEnabled(const QString &, const QString &, bool) override {}
    void setParticipantVolume(const QString &, double) override {}
    // Sends a single still frame as soon as a sink is attached, whichever track was asked for. A
    // null sink or one of another type is ignored.
    void setVideoSink(const QString &, QObject *sink) override
    {
        if (auto *videoSink = qobject_cast<VideoFrameSink *>(sink))
            videoSink->present(demoScreen());
    }

private:
    double m_micLevel;
};

class DemoMicrophone final : public media::MicrophoneStream {
public:
    void stop() override {}
};

class DemoEngine final : public media::MediaEngine {
public:
    double micLevel = 0.18;
    bool bobShares = false;
    // Later changes to the engine's fields do not reach a room that already exists.
    std::unique_ptr<media::MediaRoom> createRoom(media::RoomOptions) override
    {
        auto room = std::make_unique<DemoRoom>(micLevel);
        room->bobShares = bobShares;
        return room;
    }
    QCoro::Task<QList<media::MediaDeviceInfo>> enumerateDevices() override
    {
        co_return QList<media::MediaDeviceInfo>{{u"default"_s, u"Default"_s, u"audioinput"_s},
                                                {u"usb-1"_s, u"USB Headset Microphone"_s, u"audioinput"_s},
                                                {u"hdmi-1"_s, u"HDMI Audio"_s, u"audiooutput"_s},
                                                {u"jack-1"_s, u"Headphones"_s, u"audiooutput"_s}};
    }
    QCoro::Task<std::unique_ptr<media::MicrophoneStream>> openMicrophone(media::AudioCaptureOptions) override
    {
        // Declared as the base type so that what is returned is exactly the type the task carries.
        std::unique_ptr<media::MicrophoneStream> stream = std::make_unique<DemoMicrophone>();
        co_return stream;
    }
};

// Starting the share may fail, for example in its backend call; the error is only logged, so the
// picture is still taken. The session is passed by value because the coroutine's frame needs its
// own copy while it is suspended.
QCoro::Task<> startOwnShare(QPointer<VoiceSessionNotifier> session)
{
    try {
        co_await session->toggleScreenShare();
    } catch (const std::exception &error) {
        qWarning("ostrel-shot: the demo share did not start: %s", error.what());
    }
}

class DemoLevels final : public EventStreamHandler {
public:
    // Sends one level as soon as someone listens and nothing after it. This value is fixed and
    // separate from micLevel.
    void onListen(EventSink *sink) override { sink->success(0.22); }
    void onCancel() override {}
};

} // namespace

void installVoiceDemo(AppContainer &container, double micLevel, VoiceDemoShare share)
{
    // Static because the engine factory below hands out its address after this function has
    // returned. A second call would reconfigure the same engine.
    static DemoEngine engine;
    engine.micLevel = micLevel;
    engine.bobShares = share == VoiceDemoShare::bob;
    User me;
    me.id = u"u-alice"_s;
    me.username = u"alice"_s;
    me.displayName = u"Alice"_s;
    container.setSignedInUser(me);
    // Registered before the voice module is requested, so that whatever listens from then on finds
    // the channel.
    PlatformServices::instance().registerEventChannel(
        std::make_unique<EventChannel>(u"korva/mic_level"_s, std::make_unique<DemoLevels>()));
    VoiceModule *voice = container.voice();
    voice->setEngineFactory([](QString *) { return &engine; });
    VoiceSessionNotifier *session = voice->session();
    // Enters the call directly with a finished room, skipping the join request and the connection
    // to a server.
    session->onConnected(u"v1"_s, u"Lounge"_s, engine.createRoom(session->roomOptions()));
    session->sampleLevel();
    // One's own share goes through the session as a click would (its backend call included).
    if (share == VoiceDemoShare::own)
        QCoro::connect(startOwnShare(session), session, [] {});
}

#include "voice_demo.h"

#include "core/platform/event_channel.h"
#include "core/platform/platform_services.h"
#include "core/state/app_container.h"
#include "features/voice/domain/voice_module.h"
#include "features/voice/media/media_room.h"
#include "shared/models/user.h"

using namespace Qt::StringLiterals;

namespace {

class DemoRoom final : public media::MediaRoom {
public:
    explicit DemoRoom(double micLevel) : m_micLevel(micLevel) {}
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
        return {{u"u-bob"_s, u"Bob"_s, {{u"TR_b"_s, true}}, std::nullopt},
                {u"u-carol"_s, u"Carol"_s, {{u"TR_c"_s, true}}, std::nullopt}};
    }
    QStringList activeSpeakers() const override { return {u"u-bob"_s}; }
    double localAudioLevel() const override { return m_micLevel; }
    void setAudioPlaybackEnabled(const QString &, const QString &, bool) override {}
    void setParticipantVolume(const QString &, double) override {}
    void setVideoSink(const QString &, QObject *) override {}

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
    std::unique_ptr<media::MediaRoom> createRoom(media::RoomOptions) override
    {
        return std::make_unique<DemoRoom>(micLevel);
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
        std::unique_ptr<media::MicrophoneStream> stream = std::make_unique<DemoMicrophone>();
        co_return stream;
    }
};

class DemoLevels final : public EventStreamHandler {
public:
    void onListen(EventSink *sink) override { sink->success(0.22); }
    void onCancel() override {}
};

} // namespace

void installVoiceDemo(AppContainer &container, double micLevel)
{
    static DemoEngine engine;
    engine.micLevel = micLevel;
    User me;
    me.id = u"u-alice"_s;
    me.username = u"alice"_s;
    me.displayName = u"Alice"_s;
    container.setSignedInUser(me);
    PlatformServices::instance().registerEventChannel(
        std::make_unique<EventChannel>(u"korva/mic_level"_s, std::make_unique<DemoLevels>()));
    VoiceModule *voice = container.voice();
    voice->setEngineFactory([](QString *) { return &engine; });
    VoiceSessionNotifier *session = voice->session();
    session->onConnected(u"v1"_s, u"Lounge"_s, engine.createRoom(session->roomOptions()));
    session->sampleLevel();
}

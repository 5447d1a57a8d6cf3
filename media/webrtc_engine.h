#pragma once

#include "features/voice/media/media_room.h"

namespace media {

// The engine of the plug-in: rooms on WebRTC, devices and microphone tests on GStreamer.
class WebRtcEngine : public MediaEngine {
public:
    WebRtcEngine();
    std::unique_ptr<MediaRoom> createRoom(RoomOptions options) override;
    QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override;
    QCoro::Task<std::unique_ptr<MicrophoneStream>> openMicrophone(AudioCaptureOptions capture) override;
};

} // namespace media
